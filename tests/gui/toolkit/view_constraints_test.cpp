// Placing views beside each other and inside their superview with constraints, and hiding them.
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"
#include "guisupport/GuiTest.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/constraint.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace nova::test;

namespace {

// Checks the constraint helpers by the layout they produce, by the constraint objects they return
// and by what they log. The layout test puts the root in a window, presents it and compares
// rectangles measured in the root's coordinates. The other tests present nothing: they read return
// values, the log or a count of visibility signals. Window and root are made anew for each test,
// after GTK has been found ready.
class ViewConstraintsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    window = std::make_unique<Gtk::Window>();
    root = std::make_unique<VLMControllerView>();
  }
  void TearDown() override {
    // The root is declared after the window and so is destroyed first, which makes it leave the
    // window here. The pointer is null when SetUp stopped for want of a display.
    if (window) window->unset_child();
  }

  // An empty view (no minimum size of its own) in the root.
  Gtk::Widget& add_view() {
    // A managed widget belongs to the container that takes it in, so the reference returned is
    // good only while the root keeps the view.
    auto* view = Gtk::make_managed<Gtk::Box>();
    root->add_subview(*view);
    return *view;
  }

  // The view's rectangle in the root, once the window has laid it out.
  graphene_rect_t bounds(Gtk::Widget& view) {
    graphene_rect_t rect{};
    // A function that returns a value cannot use ASSERT, so after a failure the caller's
    // comparisons still run.
    EXPECT_TRUE(gtk_widget_compute_bounds(view.gobj(), root->gobj(), &rect));
    return rect;
  }

  // Made once GTK is ready.
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<VLMControllerView> root;
};

TEST_F(ViewConstraintsTest, ViewsLandWhereTheirConstraintsPutThem) {
  window->set_default_size(400, 300);
  window->set_child(*root);
  // The anchor covers x 100 to 200 and y 100 to 140, with its centre at (150, 120); most of the
  // expected positions below follow from these edges.
  Gtk::Widget& anchor = add_view();
  pin_left(anchor, 100);
  pin_top(anchor, 100);
  pin_width(anchor, 100);
  pin_height(anchor, 40);

  struct Case {
    const char* name;
    std::function<void(Gtk::Widget&, Gtk::Widget&)> place;
    double x, y, width, height;
  };
  const std::vector<Case> cases = {
      {"pin_bottom 8",
       [](Gtk::Widget& v, Gtk::Widget&) {
         // The bottom edge lies at 300 - 8 = 292, so a view 20 high starts at 272.
         pin_bottom(v, 8);
         pin_left(v, 0);
       },
       0, 272, 20, 20},
      {"place_above -8",
       [](Gtk::Widget& v, Gtk::Widget& a) {
         // The offset is signed here: the bottom edge lies at 100 - 8 = 92 and the top at 72.
         place_above(v, a, -8);
         align_left(v, a, 0);
       },
       100, 72, 20, 20},
      {"place_below 5, align_right -10",
       [](Gtk::Widget& v, Gtk::Widget& a) {
         // The top is 140 + 5 = 145; the right edge is 200 - 10 = 190, which puts x at 170.
         place_below(v, a, 5);
         align_right(v, a, -10);
       },
       170, 145, 20, 20},
      {"place_left_of 4, align_center_y",
       [](Gtk::Widget& v, Gtk::Widget& a) {
         // A positive gap moves the view away to the left: its right edge is 100 - 4 = 96, so x is
         // 76.
         place_left_of(v, a, 4);
         align_center_y(v, a, 0);
       },
       76, 110, 20, 20},
      {"place_right_of 6, align_center_y 2",
       [](Gtk::Widget& v, Gtk::Widget& a) {
         // x is 200 + 6 = 206, and the centre moves down to 122, so y is 112.
         place_right_of(v, a, 6);
         align_center_y(v, a, 2);
       },
       206, 112, 20, 20},
      {"align_center_x, center_y_in_superview",
       [](Gtk::Widget& v, Gtk::Widget& a) {
         align_center_x(v, a, 0);
         center_y_in_superview(v);
       },
       140, 140, 20, 20},
      {"center_x_in_superview and the root as the other view",
       [this](Gtk::Widget& v, Gtk::Widget&) {
         // Half of 400 less half of 20 gives 190, and a bottom edge at the root's top gives y =
         // -20, outside the root.
         center_x_in_superview(v);
         place_above(v, *root, 0);  // the superview's top: just above it
       },
       190, -20, 20, 20},
  };
  std::vector<Gtk::Widget*> views;
  for (const auto& c : cases) {
    Gtk::Widget& view = add_view();
    // The boxes have no minimum size, so width and height must be fixed for the expected 20 by 20.
    pin_width(view, 20);
    pin_height(view, 20);
    c.place(view, anchor);
    views.push_back(&view);
  }
  Gtk::Widget& filler = add_view();
  match_superview_width(filler);
  match_superview_height(filler);
  pin_left(filler, 0);
  pin_top(filler, 0);

  window->present();
  // The anchor reaches its width only once the constraints have been solved, so both widths are
  // awaited before anything is measured.
  ASSERT_TRUE(wait_until([&] { return root->get_width() == 400 && anchor.get_width() == 100; }));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto rect = bounds(*views[i]);
    EXPECT_FLOAT_EQ(rect.origin.x, cases[i].x) << cases[i].name;
    EXPECT_FLOAT_EQ(rect.origin.y, cases[i].y) << cases[i].name;
    EXPECT_FLOAT_EQ(rect.size.width, cases[i].width) << cases[i].name;
    EXPECT_FLOAT_EQ(rect.size.height, cases[i].height) << cases[i].name;
  }
  auto fill = bounds(filler);
  EXPECT_FLOAT_EQ(fill.size.width, 400);
  EXPECT_FLOAT_EQ(fill.size.height, 300);
}

TEST_F(ViewConstraintsTest, EachOperationReturnsItsConstraintAndNoneWithoutASuperview) {
  LogCapture log;
  Gtk::Box loose;
  Gtk::Box other;
  const std::vector<std::function<VLMConstraintRef()>> operations = {
      [&] { return pin_top(loose, 1); },
      [&] { return pin_bottom(loose, 1); },
      [&] { return center_y_in_superview(loose); },
      [&] { return match_superview_height(loose); },
      [&] { return match_superview_width(loose); },
      [&] { return place_below(loose, other, 1); },
      [&] { return place_above(loose, other, 1); },
      [&] { return place_left_of(loose, other, 1); },
      [&] { return place_right_of(loose, other, 1); },
      [&] { return align_left(loose, other, 1); },
      [&] { return align_right(loose, other, 1); },
      [&] { return align_center_x(loose, other, 1); },
      [&] { return align_center_y(loose, other, 1); },
  };
  for (std::size_t i = 0; i < operations.size(); ++i) EXPECT_EQ(operations[i](), nullptr) << "operation " << i;
  fill_superview(loose);
  EXPECT_NE(log.text().find("missing superview"), std::string::npos);

  Gtk::Widget& view = add_view();
  Gtk::Widget& sibling = add_view();
  auto top = pin_top(view, 12);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->get_target_attribute(), Gtk::Constraint::Attribute::TOP);
  EXPECT_DOUBLE_EQ(top->get_constant(), 12);
  auto above = place_above(view, sibling, -8);
  ASSERT_NE(above, nullptr);
  // The sibling's top edge is the source, and the view's bottom edge follows it at -8.
  EXPECT_EQ(above->get_source_attribute(), Gtk::Constraint::Attribute::TOP);
  EXPECT_DOUBLE_EQ(above->get_constant(), -8);
  // The gap is stored negated, 4 as -4, whereas place_above keeps its offset as given.
  EXPECT_DOUBLE_EQ(place_left_of(view, sibling, 4)->get_constant(), -4);
  // A view of another superview shares no layout with it.
  EXPECT_EQ(place_below(view, other, 1), nullptr);
  EXPECT_NE(log.text().find("views without a common superview"), std::string::npos);
}

TEST_F(ViewConstraintsTest, HideAndShowTellTheViewOnlyOfAChange) {
  Gtk::Box view;
  int changes = 0;
  view.property_visible().signal_changed().connect([&] { ++changes; });
  hide(view, false);  // already shown
  show(view, true);
  EXPECT_EQ(changes, 0);
  hide(view, true);
  EXPECT_FALSE(view.get_visible());
  hide(view, true);  // already hidden
  show(view, false);
  // Only the first hide counted; show with false asks for hiding, and the view was hidden already.
  EXPECT_EQ(changes, 1);
  show(view, true);
  EXPECT_TRUE(view.get_visible());
  hide(view, false);
  EXPECT_EQ(changes, 2);
}

}  // namespace

// The small helpers several windows share: moving a list's selection from the keyboard, measuring
// text, plain labels and file pictures.
#include "Toolkit/Helpers/VLMFileIcon.h"
#include "Toolkit/Helpers/VLMLabel.h"
#include "Toolkit/Helpers/VLMListRows.h"
#include "Toolkit/Helpers/VLMTextMeasure.h"
#include "guisupport/GuiTest.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/window.h>

#include <limits>
#include <thread>

using namespace nova::test;

namespace {

class HelpersTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_ready()) << "no display"; }
};

// A suggestion list of `rows` rows in a small scrolled window.
struct SuggestionList {
  explicit SuggestionList(int rows) {
    std::vector<Glib::ustring> names;
    for (int i = 0; i < rows; ++i) names.push_back("suggestion " + std::to_string(i));
    selection = Gtk::SingleSelection::create(Gtk::StringList::create(names));
    // A single selection normally picks the first row by itself. Turning that off and allowing
    // deselection makes the state "no row selected" possible, which several cases start from.
    selection->set_autoselect(false);
    selection->set_can_unselect(true);
    auto factory = Gtk::SignalListItemFactory::create();
    // Setup makes the label once per row widget and bind fills in the text. The list reuses its
    // row widgets while scrolling, so text set during setup would go stale.
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
      item->set_child(*Gtk::make_managed<Gtk::Label>());
    });
    factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
      auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
      dynamic_cast<Gtk::Label*>(item->get_child())->set_text(text ? text->get_string() : "");
    });
    list = Gtk::make_managed<Gtk::ListView>(selection, factory);
    scroller.set_child(*list);
    window.set_default_size(200, 120);
    window.set_child(scroller);
    window.present();
    // Scrolling depends on a laid-out list, so the constructor does not return before the list has
    // a height, unless the wait gives up.
    wait_until([&] { return list->get_height() > 0; });
    // Clears anything selected while the window was being shown, so every list starts with
    // selected() at -1.
    selection->set_selected(GTK_INVALID_LIST_POSITION);
  }
  // GTK marks "none" with the largest unsigned value; turning it into -1 lets the case table use
  // plain integers.
  int selected() const {
    const auto position = selection->get_selected();
    return position == GTK_INVALID_LIST_POSITION ? -1 : static_cast<int>(position);
  }
  // The offset from the top in pixels: 0 while the first row is at the upper edge.
  double scrolled() const { return scroller.get_vadjustment()->get_value(); }

  Gtk::Window window;
  Gtk::ScrolledWindow scroller;
  Glib::RefPtr<Gtk::SingleSelection> selection;
  Gtk::ListView* list = nullptr;
};

TEST_F(HelpersTest, ArrowKeysAtTheEndsOfASuggestionList) {
  struct Case {
    const char* name;
    int rows;
    int selected;  // -1: none
    bool down;
    int expected;
  } cases[] = {
      {"down without selection selects the first", 5, -1, true, 0},
      {"up without selection does nothing", 5, -1, false, -1},
      {"down on the last row stays", 5, 4, true, 4},
      {"up on the first row stays", 5, 0, false, 0},
      {"down moves one row", 5, 1, true, 2},
      {"up moves one row", 5, 3, false, 2},
      {"an empty list does nothing", 0, -1, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuggestionList list(c.rows);
    // For -1 the selection is left empty, as the constructor made it.
    if (c.selected >= 0) list.selection->set_selected(c.selected);
    c.down ? select_next_row(*list.list) : select_previous_row(*list.list);
    EXPECT_EQ(list.selected(), c.expected);
  }
}

TEST_F(HelpersTest, AMoveScrollsTheRowIntoViewAndNoMoveAtTheEndDoesNotScroll) {
  // Two hundred rows are far more than a window 120 pixels high can show, so row 101 starts out of
  // sight.
  SuggestionList list(200);
  list.selection->set_selected(100);
  select_next_row(*list.list);
  EXPECT_EQ(list.selected(), 101);
  // The scrolling is done by a later layout and not within the call, so it is waited for.
  ASSERT_TRUE(wait_until([&] { return list.scrolled() > 0; }));

  SuggestionList top(200);
  top.selection->set_selected(0);
  // The adjustment clamps a value to its range, and that range is known only after layout. Set too
  // early, 300 could be cut down.
  ASSERT_TRUE(wait_frames(*top.list, 2));
  // Scrolls row 0 out of sight while it stays selected. A move that scrolled anyway would bring it
  // back and take the offset from 300 towards 0.
  top.scroller.get_vadjustment()->set_value(300);
  select_previous_row(*top.list);
  // A scroll would come with the next layout: let two frames pass.
  ASSERT_TRUE(wait_frames(*top.list, 2));
  EXPECT_EQ(top.selected(), 0);
  EXPECT_DOUBLE_EQ(top.scrolled(), 300);
}

TEST_F(HelpersTest, TextHeights) {
  // The largest float serves as a height limit that no text reaches.
  const double unbounded = std::numeric_limits<float>::max();
  // From no width at all to a very large one, text without visible characters measures 0 x 0. The
  // second string shows that tags alone do not count as text.
  for (double width : {0.0, 10.0, 300.0, 1e6}) {
    EXPECT_EQ(height_for_width("", width, unbounded), (VLMSize{0, 0})) << width;
    EXPECT_EQ(height_for_width("<b></b>", width, unbounded), (VLMSize{0, 0})) << width;
  }
  const std::string text = "Re: the quarterly figures for the northern region, with the corrections from Tuesday";
  // At 2000 the sentence is meant to stay on one line; at 120 it must wrap. Being more than twice
  // as high means at least three lines.
  const VLMSize wide = height_for_width(text, 2000, unbounded);
  const VLMSize narrow = height_for_width(text, 120, unbounded);
  EXPECT_GT(wide.height, 0);
  EXPECT_GT(narrow.height, wide.height * 2);  // wraps onto several lines
  EXPECT_LE(narrow.width, 120);
  // Bigger type is taller; a box lower than the text caps it.
  EXPECT_GT(height_for_width("<span size='xx-large'>" + text + "</span>", 2000, unbounded).height, wide.height);
  // Unbounded, the wrapped text is higher than 15, so the result is the limit itself.
  EXPECT_EQ(height_for_width(text, 120, 15).height, 15);
  // Text that is not markup is measured as it is.
  EXPECT_GT(height_for_width("a < b & c", 300, unbounded).height, 0);
}

TEST_F(HelpersTest, ALabelIsPlain) {
  Gtk::Label* label = make_label();
  EXPECT_EQ(label->get_ellipsize(), Pango::EllipsizeMode::END);
  EXPECT_FALSE(label->get_selectable());
  EXPECT_FALSE(label->get_focusable());
  // A managed widget belongs to its container. Giving the label one means it is destroyed along
  // with the window at the end of the test.
  Gtk::Window holder;  // takes the managed label
  holder.set_child(*label);
}

TEST_F(HelpersTest, FilePicturesAtTheRequestedSizeOnTheMainThread) {
  ScratchFolder folder;
  const auto unknown = folder / "notes.nova-unknown-type";
  write_file(unknown, "not a picture");
  const auto image = folder / "photo.png";
  GdkPixbuf* pixels = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 200, 100);
  // A new pixbuf has undefined contents, so it is filled before being saved.
  gdk_pixbuf_fill(pixels, 0x3366ccff);
  ASSERT_TRUE(gdk_pixbuf_save(pixels, image.c_str(), "png", nullptr, nullptr));
  g_object_unref(pixels);

  // The result has the requested size whatever the source: a 200 x 100 photo asked for at 64 x 64
  // reports 64 x 64, not 64 x 32. A file of unknown type and one that does not exist still get a
  // picture.
  struct Case {
    std::filesystem::path path;
    int width, height;
  } cases[] = {{unknown, 64, 48}, {image, 64, 64}, {folder / "missing.pdf", 32, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    Glib::RefPtr<Gdk::Paintable> picture;
    bool called = false;
    bool on_main = false;
    // Asked from another thread; answered on the main queue.
    std::thread([&] {
      // The callback writes to locals of this loop pass by reference, so the pass must not end
      // before the wait has seen it called.
      load_file_icon(c.path.string(), false, c.width, c.height, [&](Glib::RefPtr<Gdk::Paintable> p) {
        picture = p;
        called = true;
        on_main = g_main_context_is_owner(g_main_context_default());
      });
    }).join();
    // The asking thread has finished but the main loop has not turned, so an answer at this point
    // would have come on the wrong thread.
    EXPECT_FALSE(called);
    ASSERT_TRUE(wait_until([&] { return called; }));
    EXPECT_TRUE(on_main);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->get_intrinsic_width(), c.width);
    EXPECT_EQ(picture->get_intrinsic_height(), c.height);
  }
}

}  // namespace

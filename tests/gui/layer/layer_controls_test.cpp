// A window with a layer scroll view and a pop-up button: real wheel notches scroll the content
// and move the knob, and a press on the pop-up button shows its delegate's menu below it.
#include "Platform/Layer/Transaction.h"
#include "Toolkit/Layer/OVLNSControllerView.h"
#include "Toolkit/Layer/OVLNSViewController.h"
#include "Toolkit/Layer/OVLPopUpButtonView.h"
#include "Toolkit/Layer/OVLScrollView.h"
#include "guisupport/ControllerWindow.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"

#include <giomm/menu.h>
#include <gtest/gtest.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/window.h>

#include <cstdlib>

using namespace nova::test;
using nova::layer::Rect;
using nova::layer::Rgba;

namespace {

constexpr Rgba red{1, 0, 0, 1};
constexpr Rgba blue{0, 0, 1, 1};
// The scroll view's place in the 480 × 400 host, and its content's stripes.
constexpr Rect scroll_place{20, 20, 300, 300};
constexpr double stripe = 60;

class MenuGiver : public OVLPopUpButtonViewProtocol {
 public:
  int asked = 0;
  std::shared_ptr<Gio::MenuModel> popup_menu() override {
    ++asked;
    auto menu = Gio::Menu::create();
    menu->append("me@example.com", "win.sender");
    return menu;
  }
};

class ControlsController : public OVLNSViewController {
 public:
  std::shared_ptr<OVLScrollView> scroll;
  std::shared_ptr<OVLPopUpButtonView> popup;
  std::shared_ptr<MenuGiver> giver = std::make_shared<MenuGiver>();

 protected:
  void view_did_load() override {
    OVLNSViewController::view_did_load();
    my_host_layer->set_background_color(Rgba::white());
    scroll = OVLView::make<OVLScrollView>();
    scroll->set_frame(scroll_place);
    scroll->knob_visibility = knob_visibility::vertical;
    my_host_layer->add_sub_view(scroll);
    for (int i = 0; i < 20; ++i) {
      auto band = OVLView::make();
      band->set_frame({0, i * stripe, scroll_place.width(), stripe});
      band->set_background_color(i % 2 == 0 ? red : blue);
      scroll->insert_document_sublayer(band, static_cast<std::uint32_t>(i), false);
    }
    scroll->fit_document_to_content();

    popup = OVLView::make<OVLPopUpButtonView>();
    popup->set_frame({340, 20, 100, 30});
    popup->set_background_color({0.9, 0.9, 0.9, 1});
    popup->set_title("From");
    popup->popupbtn_delegatex = giver;
    my_host_layer->add_sub_view(popup);
  }
};

class LayerControlsTest : public ControllerWindowTest<ControlsController, 480, 400> {
 protected:
  bool still() const {
    return !controller->scroll->scroller->has_animations() && !controller->scroll->vertical_knob->has_animations();
  }
};

int grey(const Rgb& c) { return (c.red + c.green + c.blue) / 3; }

TEST_F(LayerControlsTest, FiveWheelNotchesScrollSixtyPointsAndMoveTheKnob) {
  auto& scroll = *controller->scroll;
  ASSERT_EQ(scroll.vertical_overflow(), 900);
  ASSERT_TRUE(wait_until([&] { return still(); }));
  ASSERT_TRUE(move_pointer_to(*host, 150, 150));
  for (int notch = 0; notch < 5; ++notch) ASSERT_TRUE(xdotool({"click", "5"}));
  ASSERT_TRUE(wait_until([&] { return scroll.scroll_origin().y == 60; })) << "at " << scroll.scroll_origin().y;
  ASSERT_TRUE(wait_until([&] { return still(); }));
  EXPECT_NEAR(scroll.vertical_knob->frame().min_y(), 260.0 * 60 / 900, 0.01);

  const auto file = artifact("scroll-view.png");
  ASSERT_TRUE(wait_frames(*host, 2) && save_png(*host, file));
  Picture picture(file);
  ASSERT_EQ(picture.width(), 480);
  // The view's top now shows the second stripe; the first one's last 60 points are gone.
  EXPECT_EQ(picture.at(150, 25), (Rgb{0, 0, 255}));
  EXPECT_EQ(picture.at(150, 85), (Rgb{255, 0, 0}));
  // The knob (x 293 to 299 of the view) moved from 0–40 to 17–57: it covers host y 70 now, and
  // no longer the view's top.
  EXPECT_LT(grey(picture.at(316, 70)), grey(picture.at(150, 70)) - 20) << "the knob darkens the content";
  EXPECT_EQ(picture.at(316, 25), (Rgb{0, 0, 255})) << "the knob left the top";
}

TEST_F(LayerControlsTest, APressOnAPopUpButtonShowsItsDelegatesMenuBelowIt) {
  ASSERT_TRUE(click_at(*host, 390, 35));
  ASSERT_TRUE(wait_until([&] { return host->menu_popover() && host->menu_popover()->get_visible(); }));
  EXPECT_EQ(controller->giver->asked, 1);
  Gdk::Rectangle pointing;
  ASSERT_TRUE(host->menu_popover()->get_pointing_to(pointing));
  EXPECT_EQ(pointing.get_x(), 33);
  EXPECT_EQ(pointing.get_y(), 400 - 5);
  host->menu_popover()->popdown();
}

}  // namespace

// The message list's bars drawn in windows: the "Connection Not Available" banner laid over the
// bottom of list rows, once built in the light appearance and once in the dark one, and the
// Trash bar above a few rows with its "Empty" button. Each window is saved into the artifacts.
#include "List/EmptyFolder/OVLEmptyViewController.h"
#include "Toolkit/Layer/OVLAppearance.h"
#include "Toolkit/Layer/OVLLabelView.h"
#include "Toolkit/Layer/OVLNSControllerView.h"
#include "Toolkit/Layer/OVLNSViewController.h"
#include "Toolkit/Layer/OVLNoConnectionViewController.h"
#include "Toolkit/Layer/OVLViewControllerView.h"
#include "guisupport/ControllerWindow.h"
#include "guisupport/GuiTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace nova::test;
using nova::layer::Rect;
using nova::layer::Rgba;

namespace {

constexpr double row_height = 30;
constexpr double pane_height = 150;
constexpr double banner_height = 60;
constexpr double width = 400;
// The rows behind the banners: a saturated colour, so that the fade shows.
constexpr Rgba row_tint{0.25, 0.5, 0.9, 1};

int grey(const Rgb& c) { return (c.red + c.green + c.blue) / 3; }
bool near(const Rgb& a, const Rgb& b, int tolerance = 3) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}
Rgb rgb(const Rgba& c) {
  return {static_cast<int>(std::lround(c.red * 255)), static_cast<int>(std::lround(c.green * 255)),
          static_cast<int>(std::lround(c.blue * 255))};
}

// A pane of list rows with text, as the message list shows them.
void add_rows(OVLView& pane, bool dark) {
  const Rgba background = dark ? Rgba{0.12, 0.12, 0.12, 1} : Rgba::white();
  pane.set_background_color(background);
  for (int row = 0; row * row_height < pane_height; ++row) {
    auto layer = OVLView::make();
    layer->set_frame({0, row * row_height, width, row_height});
    layer->set_background_color(row % 2 ? row_tint : background);
    auto text = OVLView::make<OVLLabelView>();
    text->custom_color = true;
    text->text_layer->set_text("Message " + std::to_string(row + 1) + " of the list");
    text->text_layer->set_font("Sans, 13");
    text->text_layer->set_foreground_color(dark ? Rgba::white() : Rgba::black());
    text->set_frame({60, 6, 300, 18});
    pane.add_sub_view(layer);
    layer->add_sub_view(text);
  }
}

// Two panes, light above and dark below, each with its banner over its last rows.
class BannersController : public OVLNSViewController {
 public:
  std::shared_ptr<OVLNoConnectionViewController> light = std::make_shared<OVLNoConnectionViewController>();
  std::shared_ptr<OVLNoConnectionViewController> dark = std::make_shared<OVLNoConnectionViewController>();

 protected:
  void view_did_load() override {
    OVLNSViewController::view_did_load();
    for (bool is_dark : {false, true}) {
      auto pane = OVLView::make();
      pane->set_frame({0, is_dark ? pane_height : 0, width, pane_height});
      my_host_layer->add_sub_view(pane);
      add_rows(*pane, is_dark);
      // The banner takes the appearance the desktop has when it is built.
      OVLAppearance::set_current_provider([is_dark] { return is_dark; });
      auto& banner = is_dark ? dark : light;
      banner->view()->set_frame({0, pane_height - banner_height, width, banner_height});
      pane->add_sub_view(banner->view());
    }
    OVLAppearance::set_current_provider(nullptr);
  }
};

class NoConnectionBannerWindow : public ControllerWindowTest<BannersController, 400, 300> {};

TEST_F(NoConnectionBannerWindow, TheBannerFadesInOverTheRowsAndCarriesItsLineInBothAppearances) {
  const auto file = artifact("no-connection-banner.png");
  ASSERT_TRUE(wait_frames(*host, 2) && save_png(*host, file));
  Picture picture(file);
  ASSERT_EQ(picture.width(), 400);
  ASSERT_EQ(picture.height(), 300);
  for (bool is_dark : {false, true}) {
    SCOPED_TRACE(is_dark ? "dark" : "light");
    const int top = static_cast<int>(is_dark ? 2 * pane_height - banner_height : pane_height - banner_height);
    const Rgb base = is_dark ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    // The banner's top row lies on a tinted list row (rows 3 of each pane: 90 to 120).
    EXPECT_TRUE(near(picture.at(5, top), rgb(row_tint), 10)) << "transparent at the top";
    const int opaque = top + static_cast<int>(std::ceil(banner_height * 0.3)) + 1;
    for (int y : {opaque, top + 35, top + static_cast<int>(banner_height) - 2}) {
      EXPECT_TRUE(near(picture.at(5, y), base)) << "opaque from 30 % on, y " << y;
      EXPECT_TRUE(near(picture.at(395, y), base)) << "right of the line, y " << y;
    }
    // The line's text: light grey glyphs between 27 and 380, rows 35 to 55 of the banner; the
    // glyphs' cores are the light grey, their edges blend into the base.
    int text_pixels = 0;
    int farthest = is_dark ? 0 : 255;
    for (int y = top + 35; y < top + 55; ++y) {
      for (int x = 27; x < 380; ++x) {
        const Rgb pixel = picture.at(x, y);
        if (near(pixel, base, 20)) continue;
        ++text_pixels;
        farthest = is_dark ? std::max(farthest, grey(pixel)) : std::min(farthest, grey(pixel));
      }
    }
    EXPECT_GT(text_pixels, 150) << "the line is drawn";
    EXPECT_NEAR(farthest, 170, 25) << "in light grey";
    EXPECT_TRUE(near(picture.at(200, top + 32), base)) << "above the line";
  }
}

// The Trash bar over three rows.
class EmptyBarController : public OVLNSViewController {
 public:
  std::shared_ptr<OVLEmptyViewController> bar = std::make_shared<OVLEmptyViewController>();

 protected:
  void view_did_load() override {
    OVLNSViewController::view_did_load();
    auto pane = OVLView::make();
    pane->set_frame({0, 0, 380, 130});
    my_host_layer->add_sub_view(pane);
    auto rows = OVLView::make();
    rows->set_frame({0, 40, 380, 90});
    pane->add_sub_view(rows);
    add_rows(*rows, false);
    bar->view()->set_frame({0, 0, 380, 40});
    pane->add_sub_view(bar->view());
  }
};

class EmptyFolderBarWindow : public ControllerWindowTest<EmptyBarController, 380, 130> {};

TEST_F(EmptyFolderBarWindow, TheGreyBarShowsTrashOnTheLeftAndTheWhiteBorderedEmptyButtonOnTheRight) {
  const auto file = artifact("empty-folder-bar.png");
  ASSERT_TRUE(wait_frames(*host, 2) && save_png(*host, file));
  Picture picture(file);
  ASSERT_EQ(picture.width(), 380);
  const Rgb gray{128, 128, 128};
  EXPECT_TRUE(near(picture.at(5, 20), gray, 2)) << "the bar";
  EXPECT_TRUE(near(picture.at(250, 20), gray, 2)) << "between the label and the button";
  EXPECT_TRUE(near(picture.at(375, 5), gray, 2)) << "beside the button";
  // The button: 260 to 360, 10 to 30; its border white, its inside the bar's grey.
  int border_white = 0;
  for (int x = 270; x < 350; ++x) border_white += grey(picture.at(x, 10)) > 220 ? 1 : 0;
  EXPECT_GT(border_white, 70) << "its top border";
  EXPECT_TRUE(near(picture.at(270, 20), gray, 2)) << "inside, clear of the title";
  auto white_pixels = [&](int left, int right, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) count += grey(picture.at(x, y)) > 200 ? 1 : 0;
    }
    return count;
  };
  EXPECT_GT(white_pixels(290, 330, 13, 28), 20) << "the title \"Empty\"";
  EXPECT_GT(white_pixels(25, 80, 11, 30), 30) << "the label \"Trash\"";
  EXPECT_EQ(white_pixels(100, 240, 11, 30), 0) << "nothing else on the bar";
}

}  // namespace

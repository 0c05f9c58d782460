// Hover layers, buttons and the pop-up button without a display: presses and releases as the
// hosting controller delivers them, the overlay's tints, pictures by status and the title's place.
#include "support/LayerRig.h"
#include "support/LogCapture.h"

#include "Platform/Layer/Autoresizing.h"
#include "Platform/Layer/Image.h"
#include "Toolkit/Layer/OVLButtonView.h"
#include "Toolkit/Layer/OVLPopUpButtonView.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using nova::layer::Rect;

namespace {

enum class Act { press, release_inside, release_outside, hover };

struct Step {
  Act act;
  button_status status;
  double overlay_alpha;
  int clicks;
};

class ButtonTest : public nova::test::LayerRig {
 protected:
  std::shared_ptr<OVLButtonView> button(const Rect& frame = {10, 10, 100, 30}) {
    auto made = OVLView::make<OVLButtonView>();
    made->set_frame(frame);
    root->add_sublayer(made);
    return made;
  }
  OVLEvent event(OVLEventKind kind, double x, double y) const {
    OVLEvent e;
    e.view = host.get();
    e.kind = kind;
    e.point = {x, y};
    return e;
  }
  void act(OVLButtonView& target, Act what) {
    switch (what) {
      case Act::press:
        target.mouse_down(event(OVLEventKind::left_mouse_down, 20, 20));
        break;
      case Act::release_inside:
        target.mouse_up(event(OVLEventKind::left_mouse_up, 100, 35));
        break;
      case Act::release_outside:
        target.mouse_up(event(OVLEventKind::left_mouse_up, 100, 45));
        break;
      case Act::hover:
        target.mouse_entered(event(OVLEventKind::mouse_entered, 20, 20));
        break;
    }
  }
};

std::shared_ptr<const nova::layer::Image> picture(std::uint8_t red) {
  return nova::layer::Image::from_rgba(1, 1, {red, 0, 0, 255});
}

TEST_F(ButtonTest, PressesAndReleasesSetTheStatusTintAndClicks) {
  const double none = 0;
  const double mixed = OVLButtonView::mixed_alpha;
  const double on = OVLButtonView::on_alpha;
  using S = button_status;
  struct Case {
    const char* what;
    std::function<void(OVLButtonView&)> setup;
    std::vector<Step> steps;
  };
  auto toggle = [](OVLButtonView& b) { b.type = button_type::toggle; };
  const Case cases[] = {
      {"standard",
       [](OVLButtonView&) {},
       {{Act::press, S::mixed, mixed, 0},
        {Act::release_inside, S::off, none, 1},
        {Act::press, S::mixed, mixed, 1},
        {Act::release_outside, S::off, none, 1}}},
      {"toggle from off",
       toggle,
       {{Act::press, S::mixed, mixed, 0},
        {Act::release_inside, S::on, on, 1},
        {Act::press, S::mixed, mixed, 1},
        {Act::release_inside, S::off, none, 2},
        {Act::press, S::mixed, mixed, 2},
        {Act::release_outside, S::off, none, 2}}},
      {"toggle on, released outside",
       [](OVLButtonView& b) {
         b.type = button_type::toggle;
         b.status = S::on;
       },
       {{Act::press, S::mixed, mixed, 0}, {Act::release_outside, S::on, on, 0}}},
      {"toggle set to mixed by its owner",
       [](OVLButtonView& b) {
         b.type = button_type::toggle;
         b.status = S::mixed;
         b.render_status(S::mixed);
       },
       {{Act::press, S::mixed, mixed, 0}, {Act::release_inside, S::on, on, 1}}},
      {"disabled",
       [](OVLButtonView& b) {
         b.show_hover_overlay(true);
         b.enabled = false;
       },
       {{Act::press, S::off, OVLButtonView::hover_alpha, 0},
        {Act::release_inside, S::off, OVLButtonView::hover_alpha, 0},
        {Act::hover, S::off, none, 0}}},
      {"without overlay",
       [](OVLButtonView& b) {
         b.type = button_type::toggle;
         b.use_overlay = false;
       },
       {{Act::press, S::mixed, none, 0}, {Act::release_inside, S::on, none, 1}}},
  };
  for (const auto& c : cases) {
    auto b = button();
    int clicks = 0;
    b->click_block = [&](OVLButtonView& clicked) {
      EXPECT_EQ(&clicked, b.get());
      ++clicks;
    };
    c.setup(*b);
    int step_number = 0;
    for (const auto& step : c.steps) {
      act(*b, step.act);
      ++step_number;
      EXPECT_EQ(b->status, step.status) << c.what << ", step " << step_number;
      EXPECT_EQ(b->overlay->background_color(), step.overlay_alpha > 0 ? OVLButtonView::tint(step.overlay_alpha)
                                                                        : nova::layer::Rgba::clear())
          << c.what << ", step " << step_number;
      EXPECT_EQ(clicks, step.clicks) << c.what << ", step " << step_number;
    }
  }
}

TEST_F(ButtonTest, ARenderBlockReplacesThePicturesButTheStatusStillTints) {
  auto b = button();
  b->image = picture(1);
  b->mixed_image = picture(2);
  b->alternate_image = picture(3);
  EXPECT_FALSE(b->use_images);
  b->image_view();
  EXPECT_TRUE(b->use_images) << "from the picture layer's first use";
  b->render_status(button_status::off);
  ASSERT_EQ(b->image_view()->contents(), b->alternate_image) << "pictures by status without a block";
  b->render_status(button_status::on);
  ASSERT_EQ(b->image_view()->contents(), b->image);

  std::vector<button_status> rendered;
  b->render_status_block = [&](OVLButtonView& which, OVLView& overlay, button_status status) {
    EXPECT_EQ(&which, b.get());
    EXPECT_EQ(&overlay, b->overlay.get());
    rendered.push_back(status);
  };
  act(*b, Act::press);
  EXPECT_EQ(rendered, (std::vector<button_status>{button_status::mixed}));
  EXPECT_EQ(b->image_view()->contents(), b->image) << "the pictures are not switched";
  EXPECT_EQ(b->overlay->background_color(), OVLButtonView::tint(OVLButtonView::mixed_alpha));
}

// A text layer whose text measures 16 points high.
class SixteenHigh : public OVLTextLayer {
 public:
  nova::layer::Size text_size() const override { return {40, 16}; }
};

TEST_F(ButtonTest, TheLayersCoverTheButtonAndTheTitleStaysCentred) {
  auto b = button({10, 10, 100, 30});
  const auto title = b->label();
  EXPECT_EQ(title->text_layer->alignment(), nova::layer::TextAlignment::center);
  EXPECT_EQ(title->text_layer->font(), "Sans, 13");
  EXPECT_EQ(title->autoresizing_mask(), nova::layer::autoresize_width | nova::layer::autoresize_height);
  title->text_layer->remove_from_superlayer();
  title->text_layer = std::make_shared<SixteenHigh>();
  title->setup_label();
  b->set_title("Archive");
  commit_built();
  EXPECT_EQ(title->frame(), (Rect{0, 7, 100, 16}));
  EXPECT_EQ(b->base->frame(), (Rect{0, 0, 100, 30}));
  EXPECT_EQ(b->overlay->frame(), (Rect{0, 0, 100, 30}));
  ASSERT_EQ(b->sublayers().size(), 2u);
  EXPECT_EQ(b->sublayers().back(), b->overlay) << "the overlay is above the base";

  b->set_frame({10, 10, 160, 50});
  commit_built();
  EXPECT_EQ(title->frame(), (Rect{0, 17, 160, 16})) << "centred again, after the layout too";

  // The picture layer goes beneath the title.
  auto picture_layer = b->image_view();
  EXPECT_EQ(b->base->sublayers().front(), picture_layer);
  EXPECT_EQ(b->base->sublayers().back(), title);
}

TEST_F(ButtonTest, HoverIsReportedOnlyWhenAskedFor) {
  auto b = button();
  std::vector<bool> seen;
  b->hover_block = [&](OVLOverView&, bool over) { seen.push_back(over); };
  OVLEvent e = event(OVLEventKind::mouse_moved, 20, 20);
  EXPECT_FALSE(b->accepts_mouse_over(e));
  b->enable_hover = true;
  EXPECT_TRUE(b->accepts_mouse_over(e));
  b->mouse_entered(e);
  EXPECT_TRUE(b->hovering);
  b->mouse_exited(e);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

class MenuGiver : public OVLPopUpButtonViewProtocol {
 public:
  int asked = 0;
  std::shared_ptr<Gio::MenuModel> popup_menu() override {
    ++asked;
    return nullptr;
  }
};

TEST_F(ButtonTest, APopUpButtonWithoutAHostWidgetLogsAndNeverClicksOrTints) {
  nova::test::LogCapture log;
  auto popup = OVLView::make<OVLPopUpButtonView>();
  popup->set_frame({10, 10, 100, 30});
  root->add_sublayer(popup);
  auto giver = std::make_shared<MenuGiver>();
  popup->popupbtn_delegatex = giver;
  int clicks = 0;
  popup->click_block = [&](OVLButtonView&) { ++clicks; };

  popup->mouse_down(event(OVLEventKind::left_mouse_down, 20, 20));
  EXPECT_EQ(popup->status, button_status::mixed);
  EXPECT_EQ(popup->overlay->background_color(), nova::layer::Rgba::clear());
  EXPECT_EQ(giver->asked, 1);
  EXPECT_NE(log.text().find("missing nsview"), std::string::npos);
  popup->mouse_up(event(OVLEventKind::left_mouse_up, 20, 20));
  EXPECT_EQ(popup->status, button_status::off);
  EXPECT_EQ(clicks, 0);
}

}  // namespace

// The "Connection Not Available" banner in a hosted tree without a display: its gradient in
// both appearances and the place of its line at several sizes.
#include "support/LayerRig.h"

#include "Platform/Layer/GradientLayer.h"
#include "Toolkit/Layer/OVLAppearance.h"
#include "Toolkit/Layer/OVLHostView.h"
#include "Toolkit/Layer/OVLNoConnectionViewController.h"
#include "Toolkit/Layer/OVLViewControllerView.h"

#include <gtest/gtest.h>

#include <pango/pango.h>

using nova::layer::Rect;
using nova::layer::Rgba;

namespace {

class NoConnectionBanner : public nova::test::LayerRig {
 protected:
  NoConnectionBanner() {
    hosted->set_frame({0, 0, 400, 300});
    hosted->nsview = host;
    hosted->set_nsview_recursively(host);
    root->add_sublayer(hosted);
  }
  ~NoConnectionBanner() override { OVLAppearance::set_current_provider(nullptr); }

  // A banner built while the desktop is dark (or light), placed at `frame`.
  std::shared_ptr<OVLNoConnectionViewController> banner(bool dark, const Rect& frame) {
    OVLAppearance::set_current_provider([dark] { return dark; });
    host->dark = dark;
    auto made = std::make_shared<OVLNoConnectionViewController>();
    made->view()->set_frame(frame);
    hosted->add_sub_view(made->view());
    commit_built();
    return made;
  }

  std::shared_ptr<OVLHostView> hosted = OVLView::make<OVLHostView>();
};

TEST_F(NoConnectionBanner, TheGradientFadesInToTheAppearancesColourAtThirtyPercentAndStaysThere) {
  for (bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const Rgba base = dark ? Rgba::black() : Rgba::white();
    auto made = banner(dark, {0, 240, 400, 60});
    const auto& root = *made->view();
    EXPECT_EQ(root.background_color(), Rgba::clear());
    const auto& gradient = *made->gradientLayer;
    ASSERT_EQ(gradient.superlayer(), &root);
    ASSERT_EQ(gradient.colors().size(), 2u);
    EXPECT_EQ(gradient.colors()[0], (Rgba{base.red, base.green, base.blue, 0}));
    EXPECT_EQ(gradient.colors()[1], base);
    EXPECT_EQ(gradient.locations(), (std::vector<double>{0.0, 0.3}));
    EXPECT_EQ(gradient.frame(), (Rect{0, 0, 400, 60})) << "the gradient covers the banner";
    // The appearance is taken once: a later switch leaves the colours as they were.
    host->dark = !dark;
    for (const auto& view : hosted->sub_views()) view->refresh_dark_mode();
    EXPECT_EQ(gradient.colors()[1], base);
  }
}

TEST_F(NoConnectionBanner, TheLineIsTwentyHighBetween27And20FromTheSidesAndFiveAboveTheBottom) {
  for (const Rect& frame : {Rect{0, 240, 400, 60}, Rect{0, 0, 900, 44}, Rect{10, 100, 250, 80}}) {
    auto made = banner(false, frame);
    const auto& label = *made->no_conenction_label;
    EXPECT_EQ(label.frame(), (Rect{27, frame.height() - 5 - 20, frame.width() - 27 - 20, 20}))
        << frame.width() << " x " << frame.height();
  }
}

TEST_F(NoConnectionBanner, TheLineSaysConnectionNotAvailableInLightGreyMediumFourteenPointCentred) {
  auto made = banner(true, {0, 240, 400, 60});
  const auto& label = *made->no_conenction_label;
  EXPECT_EQ(label.name(), "no_connection_label");
  EXPECT_EQ(label.text(), "Connection Not Available");
  EXPECT_TRUE(label.custom_color);
  EXPECT_EQ(label.text_layer->foreground_color(), (Rgba{2.0 / 3, 2.0 / 3, 2.0 / 3, 1}));
  EXPECT_EQ(label.text_layer->alignment(), nova::layer::TextAlignment::center);
  PangoFontDescription* font = pango_font_description_from_string(label.text_layer->font().c_str());
  EXPECT_EQ(pango_font_description_get_size(font), 14 * PANGO_SCALE);
  EXPECT_EQ(pango_font_description_get_weight(font), PANGO_WEIGHT_MEDIUM);
  pango_font_description_free(font);
}

}  // namespace

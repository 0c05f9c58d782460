// Labels, the text layer's measuring and the image layers, in a hosted tree without a display.
#include "support/LayerRig.h"

#include "Platform/Layer/Image.h"
#include "Toolkit/Layer/OVLDarkModeImageView.h"
#include "Toolkit/Layer/OVLHostView.h"
#include "Toolkit/Layer/OVLImageView.h"
#include "Toolkit/Layer/OVLLabelView.h"

#include <gtest/gtest.h>

#include <pango/pango.h>

using nova::layer::Rect;
using nova::layer::Rgba;

namespace {

class LabelTest : public nova::test::LayerRig {
 protected:
  LabelTest() {
    hosted->set_frame({0, 0, 400, 300});
    hosted->nsview = host;
    hosted->set_nsview_recursively(host);
    root->add_sublayer(hosted);
  }

  // A dark-mode refresh of the whole tree, as the hosting controller runs it.
  void appearance(bool dark) {
    host->dark = dark;
    for (const auto& view : hosted->sub_views()) view->refresh_dark_mode();
  }

  std::shared_ptr<OVLHostView> hosted = OVLView::make<OVLHostView>();
};

std::shared_ptr<const nova::layer::Image> label_picture(std::uint8_t red) {
  return nova::layer::Image::from_rgba(1, 1, {red, 0, 0, 255});
}

TEST_F(LabelTest, ANewLabelIsElevenPointSystemTextCutAtTheEndInItsTextLayer) {
  auto label = OVLView::make<OVLLabelView>();
  const auto& text = label->text_layer;
  EXPECT_FALSE(label->custom_color);
  ASSERT_EQ(label->sublayers().size(), 1u);
  EXPECT_EQ(label->sublayers().front(), text);
  EXPECT_EQ(text->name(), "OVLLabelView");
  EXPECT_EQ(text->contents_scale(), 2.0);
  EXPECT_EQ(text->truncation(), nova::layer::TextTruncation::end);
  PangoFontDescription* font = pango_font_description_from_string(text->font().c_str());
  EXPECT_EQ(pango_font_description_get_size(font), 11 * PANGO_SCALE);
  EXPECT_STREQ(pango_font_description_get_family(font), "Sans");
  pango_font_description_free(font);
}

TEST_F(LabelTest, TheTextLayerFillsTheLabelAtAnySize) {
  auto label = OVLView::make<OVLLabelView>();
  hosted->add_sub_view(label);
  for (Rect frame : {Rect{10, 20, 120, 18}, Rect{0, 0, 300, 44}, Rect{5, 5, 0, 0}}) {
    label->set_frame(frame);
    commit_built();
    EXPECT_EQ(label->text_layer->frame(), (Rect{0, 0, frame.width(), frame.height()}));
  }
}

TEST_F(LabelTest, TheColourFollowsTheAppearanceUnlessTheOwnerTookItOver) {
  struct Case {
    bool dark_when_added;
    Rgba when_added;
    Rgba after_change;
  };
  for (const Case& c : {Case{false, Rgba::black(), Rgba::white()}, Case{true, Rgba::white(), Rgba::black()}}) {
    host->dark = c.dark_when_added;
    auto label = OVLView::make<OVLLabelView>();
    auto owned = OVLView::make<OVLLabelView>();
    owned->custom_color = true;
    owned->text_layer->set_foreground_color({0.2, 0.4, 0.6, 1});
    hosted->add_sub_view(label);
    hosted->add_sub_view(owned);
    EXPECT_EQ(label->text_layer->foreground_color(), c.when_added);
    EXPECT_EQ(label->dark_mode, c.dark_when_added);
    appearance(!c.dark_when_added);
    EXPECT_EQ(label->text_layer->foreground_color(), c.after_change);
    EXPECT_EQ(owned->text_layer->foreground_color(), (Rgba{0.2, 0.4, 0.6, 1}));
    label->remove_from_superlayer();
    owned->remove_from_superlayer();
  }
}

TEST_F(LabelTest, TheLabelsScaleIsTheWindowsForItAndItsTextLayer) {
  host->scale = 1.0;
  auto label = OVLView::make<OVLLabelView>();
  hosted->add_sub_view(label);
  EXPECT_EQ(label->contents_scale(), 1.0);
  EXPECT_EQ(label->text_layer->contents_scale(), 1.0);
}

TEST_F(LabelTest, TextIsThePlainStringOnly) {
  auto label = OVLView::make<OVLLabelView>();
  EXPECT_EQ(label->text(), std::nullopt);
  label->text_layer->set_text("Inbox");
  EXPECT_EQ(label->text(), "Inbox");
  label->text_layer->set_attributed_text("<b>Inbox</b>");
  EXPECT_EQ(label->text(), std::nullopt);
}

TEST_F(LabelTest, TheTextLayerMeasuresOneLineInItsFontOrTheElevenPointSystemFont) {
  auto unset = OVLTextLayer::create();
  EXPECT_EQ(unset->text_size(), (nova::layer::Size{0, 0}));
  EXPECT_EQ(unset->attributed_text(), "");

  unset->set_text("Archive & more");
  auto eleven = OVLTextLayer::create();
  eleven->set_text("Archive & more");
  eleven->set_font("Sans, 11");
  auto larger = OVLTextLayer::create();
  larger->set_text("Archive & more");
  larger->set_font("Sans, 22");
  auto attributed = OVLTextLayer::create();
  attributed->set_attributed_text("<span font_desc=\"Sans, 11\">Archive &amp; more</span>");

  auto size = unset->text_size();
  EXPECT_GT(size.width, 40);
  EXPECT_GT(size.height, 10);
  EXPECT_LT(size.height, 15) << "11 points are 11 layer points, not 11 points at 96 dpi";
  EXPECT_EQ(eleven->text_size(), size);
  EXPECT_EQ(attributed->text_size(), size);
  EXPECT_EQ(attributed->attributed_text(), attributed->text());
  EXPECT_GT(larger->text_size().width, size.width * 1.8);

  // Buttons and cells centre the measured height in their container.
  auto placement = unset->vertically_centred(30);
  EXPECT_DOUBLE_EQ(placement.height, size.height);
  EXPECT_DOUBLE_EQ(placement.y, (30 - size.height) * 0.5);
}

TEST_F(LabelTest, ADarkModeImageShowsItsOnePictureInBothAppearancesAndSwitchesBetweenTwo) {
  auto only = label_picture(10);
  auto light = label_picture(20);
  auto dark = label_picture(30);
  auto single = OVLView::make<OVLDarkModeImageView>();
  single->image = only;
  auto pair = OVLView::make<OVLDarkModeImageView>();
  pair->image = light;
  pair->darkmode_image = dark;
  hosted->add_sub_view(single);
  hosted->add_sub_view(pair);
  EXPECT_EQ(single->contents(), only);
  EXPECT_EQ(pair->contents(), light);
  appearance(true);
  EXPECT_EQ(single->contents(), only);
  EXPECT_EQ(pair->contents(), dark);
  appearance(false);
  EXPECT_EQ(pair->contents(), light);

  // A change of the pictures shows at the next refresh only.
  pair->image = label_picture(40);
  EXPECT_EQ(pair->contents(), light);
  appearance(false);
  EXPECT_EQ(pair->contents(), pair->image);

  auto image_view = OVLView::make<OVLImageView>();
  image_view->set_contents(only);
  hosted->add_sub_view(image_view);
  appearance(true);
  EXPECT_EQ(image_view->contents(), only);
}

}  // namespace

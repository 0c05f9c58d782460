// The account header button laid out in a 250 × 36 slot: the picture and the label's places
// (with the unified account's picture hidden), the cut of a long address, and the hover shade.
#include "List/Sidebar/OVLFolderAccountButtonView.h"

#include "Platform/Layer/Gtk/TextLayout.h"
#include "Platform/Layer/Transaction.h"
#include "support/LayerRig.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

namespace {

// The button fills this width, and the label's expected right edge is worked out from it: 250 less
// a 5 point margin gives 245.
constexpr double slot_width = 250;

class AccountButton : public nova::test::LayerRig {
 protected:
  // Builds a laid-out button on the rig's root layer. The text and the hidden flag go in before
  // the flush, and layout then runs from the root through the button to its base, so the frames
  // read by a test are settled. The button stays on the root until the test removes it, which the
  // looping tests do at the end of each pass.
  std::shared_ptr<OVLFolderAccountButtonView> make_button(const std::string& text, bool picture_hidden) {
    auto made = OVLView::make<OVLFolderAccountButtonView>();
    made->nsview = host;
    made->set_frame({0, 0, slot_width, 36});
    root->add_sublayer(made);
    made->account_label()->text_layer->set_text(text);
    made->account_image_view()->set_hidden(picture_hidden);
    nova::layer::Transaction::flush();
    root->layout_if_needed();
    made->layout_if_needed();
    made->base->layout_if_needed();
    return made;
  }
};

TEST_F(AccountButton, ThePictureAndTheLabelKeepTheirPlacesWithOrWithoutAPicture) {
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "the unified account: no picture" : "an account with a picture");
    auto button = make_button("a@example.com", hidden);
    const auto& picture = *button->account_image_view();
    EXPECT_EQ(picture.name(), "image_View");
    EXPECT_EQ(picture.frame(), (nova::layer::Rect{16, 6, 24, 24}));
    EXPECT_EQ(picture.corner_radius(), 12);
    EXPECT_EQ(picture.border_width(), 1);
    EXPECT_EQ(picture.border_color(), (nova::layer::Rgba{0, 0, 0, 0.2}));
    const auto& label = *button->account_label();
    EXPECT_EQ(label.name(), "account_label");
    // The label starts at 50 and ends at 245, so it is 195 wide. The same value is expected in
    // both passes: hiding the picture must not let the label move into its place.
    EXPECT_EQ(label.frame(), (nova::layer::Rect{50, 8, slot_width - 5 - 50, 20}));
    EXPECT_EQ(button->base->name(), "folder_account_button");
    EXPECT_TRUE(button->enable_hover);
    button->remove_from_superlayer();
  }
}

TEST_F(AccountButton, ALongAddressIsCutWithAnEllipsisFivePointsBeforeTheEdge) {
  const struct Case {
    const char* text;
    bool cut;
  } cases[] = {
      {"a@example.com", false},
      {"a.very.long.address.that.never.fits.in.the.sidebar@subdomain.example.com", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto button = make_button(c.text, false);
    const auto& label = *button->account_label();
    EXPECT_EQ(label.frame().max_x(), slot_width - 5);
    // The layout is built for the label's own width, so Pango cuts the text just where the label
    // would. It is a GObject released below with g_object_unref.
    PangoLayout* layout = nova::layer::make_text_layout(*label.text_layer, label.frame().width());
    EXPECT_EQ(pango_layout_is_ellipsized(layout) != 0, c.cut);
    if (c.cut) {
      int width = 0;
      pango_layout_get_pixel_size(layout, &width, nullptr);
      // An ellipsized flag alone would not show that the shortened text fits, so its measured
      // width is held against the label as well.
      EXPECT_LE(width, label.frame().width());
    }
    g_object_unref(layout);
    button->remove_from_superlayer();
  }
}

TEST_F(AccountButton, PointerInAndOutShowsAndHidesTheShadeWithTheGreyOverlay) {
  auto button = make_button("a@example.com", false);
  const auto& shade = *button->overlay_hover_view();
  EXPECT_EQ(shade.opacity(), 0) << "hidden once set up";
  EXPECT_EQ(shade.background_color(), (nova::layer::Rgba{0, 0, 0, 0.07}));
  // Sublayers are compared by their position in the list: an earlier one is drawn below a later
  // one, so the shade must come before the base.
  EXPECT_LT(std::find(button->sublayers().begin(), button->sublayers().end(), button->overlay_hover_view()),
            std::find(button->sublayers().begin(), button->sublayers().end(), button->base))
      << "below the base layer";

  const OVLEvent event;
  button->mouse_entered(event);
  // The shade's colour already has an alpha of 0.07, so at opacity 0.6 it darkens by only 0.6 ×
  // 0.07 = 0.042.
  EXPECT_DOUBLE_EQ(shade.opacity(), 0.6);
  EXPECT_EQ(button->overlay->background_color(), OVLButtonView::tint(0.48));
  button->mouse_exited(event);
  EXPECT_EQ(shade.opacity(), 0);
  EXPECT_EQ(button->overlay->background_color(), nova::layer::Rgba::clear());
}

}  // namespace

// The 36-point header of one account in the folders sidebar: the account's picture (24 × 24,
// round, 16 points in, centred), its name 10 points right of the picture and up to 5 points
// before the right edge (cut at the end), and a hover shade under everything that shows while
// the pointer is over the button, together with the button's own light grey hover tint. The
// owner sets the texts, the picture and the click. Make it with OVLView::make. Main thread only.
#pragma once

#include "Toolkit/Layer/OVLButtonView.h"

#include <memory>

class OVLFolderAccountButtonView : public OVLButtonView {
 public:
  static constexpr double picture_inset = 16;
  static constexpr double picture_size = 24;
  static constexpr double label_spacing = 10;
  static constexpr double label_inset = 5;
  static constexpr double label_height = 20;
  static constexpr double label_font_size = 14;
  static constexpr const char* label_font = "SFProDisplay-Medium";
  // The hover shade: black at this alpha, shown at alpha_overlay while hovering.
  static constexpr double shade_alpha = 0.07;

  double alpha_overlay = 0.6;

  // Made on first use.
  const std::shared_ptr<OVLView>& overlay_hover_view();
  const std::shared_ptr<OVLLabelView>& account_label();
  const std::shared_ptr<OVLImageView>& account_image_view();

  // The base layers, then the picture, the name and the shade; hover on, shade hidden.
  void setup_layers() override;
  // The light grey tint of the button's overlay while hovering, cleared otherwise.
  void hover_changed(bool flag) override;
  // The base behaviour, then the shade at alpha_overlay while hovering, else at 0.
  void set_hovering(bool flag) override;

 private:
  std::shared_ptr<OVLView> overlay_hover_view_;
  std::shared_ptr<OVLLabelView> account_label_;
  std::shared_ptr<OVLImageView> account_image_view_;
};

// The button of a composer's sender row: the sending account's round picture (24 × 24, 20
// points in, a one-point black border at 20 %) and its mail (13-point system text from 55 points
// in to 5 points before the right edge, cut at the end). A press pops up its delegate's menu; it
// shows no status tint. Make it with OVLView::make. Main thread only.
#pragma once

#include "Toolkit/Layer/OVLPopUpButtonView.h"

#include <memory>

class OVLComposerAccountButtonView : public OVLPopUpButtonView {
 public:
  static constexpr double picture_x = 20;
  static constexpr double picture_size = 24;
  static constexpr double label_x = 55;
  static constexpr double label_inset = 5;
  static constexpr double label_height = 20;
  static constexpr double label_y = 4;
  static constexpr double label_font_size = 13;

  // Made on first use.
  const std::shared_ptr<OVLLabelView>& account_composer_label();
  const std::shared_ptr<OVLImageView>& account_composer_image_view();

  // The base layers, then the picture and the mail inside the base layer.
  void setup_layers() override;
  void show_status_overlay(button_status) override {}

 private:
  std::shared_ptr<OVLLabelView> account_composer_label_;
  std::shared_ptr<OVLImageView> account_composer_image_view_;
};

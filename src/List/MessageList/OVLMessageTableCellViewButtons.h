// The two toggle buttons of a message list cell. The star shows "starredicon" when on, its red
// copy while pressed and nothing when off; hovering an off star previews it at 60% opacity. The
// dot is a 10-point circle filled with the accent colour when on, red while pressed and nothing
// when off; hovering an off dot shows the red at 60% opacity. Neither uses the status overlay.
// Main thread only.
#pragma once

#include "Toolkit/Layer/OVLButtonView.h"
#include "Toolkit/Layer/OVLImageView.h"

#include <memory>

class OVLMessageTableCellViewButton : public OVLButtonView {
 public:
  float alpha_overlay_image_view = 0.6f;

  // Made on first use: opacity 0.6, contents scale 2.
  std::shared_ptr<OVLImageView> overlay_image_view();
  void setup_layers() override;
  void set_hovering(bool flag) override;
  void render_status(button_status shown) override;

 private:
  void update_preview();
  std::shared_ptr<OVLImageView> overlay_image_view_;
};

class OVLMessageTableCellViewUnreadButton : public OVLButtonView {
 public:
  float alpha_overlay = 0.6f;
  static constexpr double dot_radius = 5;

  // Made on first use: opacity 0.6, the base's corner radius, contents scale 2.
  std::shared_ptr<OVLView> overlay_unread_view();
  void setup_layers() override;
  void set_hovering(bool flag) override;
  void render_status(button_status shown) override;
  // Hue 340 at full saturation and brightness (the platform shows it as pure red).
  static nova::layer::Rgba pressed_red();

 private:
  void update_preview();
  std::shared_ptr<OVLView> overlay_unread_view_;
};

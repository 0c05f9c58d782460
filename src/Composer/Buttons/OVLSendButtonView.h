// The filled button of the composer's foot: 8-point corners and a thin light-grey border; while
// enabled its white title sits on the accent colour (black while the mouse is held down on it),
// while disabled only the greyed title and the border show. Main thread only.
#pragma once

#include "Toolkit/Layer/OVLButtonView.h"

class OVLSendButtonView : public OVLButtonView {
 public:
  static constexpr double corner_radius = 8;
  static constexpr double title_size = 13;

  // Light grey at these alphas.
  static nova::layer::Rgba light_grey(double alpha) { return tint(alpha); }

  void dark_mode_changed() override;
  // The base's layers, then hover on, a clear light-grey background, the greyed 13-point system
  // title, the border, standard type and the corners.
  void setup_layers() override;
  // Pressed (status on) the overlay is cleared.
  void hover_changed(bool flag) override;
  // A disabled button's hover: redrawn.
  void show_hover_overlay(bool flag) override;
  // Hover off, then redrawn.
  void render_status(button_status status) override;
  // The colours of the enabled or disabled look, for the current status and appearance.
  void render();
};

// A button drawn as two layers covering it: `base`, which holds the picture and the title, and
// `overlay` above it, whose background tints the button for hover and status. A standard button
// clicks on a release inside it; a toggle button flips between on and off. Mixed doubles as the
// pressed look. Subclasses draw their own hover and status through the virtual hooks, owners
// through render_status_block.
//
// The title stays vertically centred: every change of the button's bounds centres it again.
#pragma once

#include "Toolkit/Layer/OVLImageView.h"
#include "Toolkit/Layer/OVLLabelView.h"
#include "Toolkit/Layer/OVLOverView.h"

#include <functional>
#include <memory>
#include <string>

namespace nova::layer {
class Image;
}

enum class button_type { standard = 0, toggle = 1 };
enum class button_status { off = 0, mixed = 1, on = 2 };

class OVLButtonView : public OVLOverView {
 public:
  // The tints of the overlay: light grey at these alphas.
  static constexpr double hover_alpha = 0.48;
  static constexpr double mixed_alpha = 0.4;
  static constexpr double on_alpha = 0.8;
  static nova::layer::Rgba tint(double alpha) { return {2.0 / 3, 2.0 / 3, 2.0 / 3, alpha}; }

  button_type type = button_type::standard;
  button_status status = button_status::off;
  // A disabled button shows no pressed look, no status tint and never clicks.
  bool enabled = true;
  // The status before the current press.
  button_status cached_status = button_status::off;
  std::function<void(OVLButtonView&)> click_block;
  // Draws a status in place of the pictures (given the button, its overlay and the status).
  std::function<void(OVLButtonView&, OVLView&, button_status)> render_status_block;
  std::shared_ptr<OVLView> base = std::make_shared<OVLView>();
  std::shared_ptr<OVLView> overlay = std::make_shared<OVLView>();
  bool use_overlay = true;
  // Statuses switch pictures; true from the first use of image_view.
  bool use_images = false;
  // The pictures for on, mixed and off.
  std::shared_ptr<const nova::layer::Image> image;
  std::shared_ptr<const nova::layer::Image> mixed_image;
  std::shared_ptr<const nova::layer::Image> alternate_image;

  // The base set-up, then setup_layers.
  void setup_layer() override;

  // The picture layer inside base, beneath the title; made on first use.
  virtual std::shared_ptr<OVLImageView> image_view();
  // The title inside base: centred 13-point system text cut at the end; made on first use.
  virtual std::shared_ptr<OVLLabelView> label();
  // base, then overlay, each at scale 2.0 and pinned to the button's four edges.
  virtual void setup_layers();
  // Empty; called on hover changes while the button is enabled.
  virtual void hover_changed(bool) {}
  // The overlay tinted for hover (flag) or cleared.
  virtual void show_hover_overlay(bool flag);
  // Nothing when disabled; else render_status_block, or the picture of the status, then
  // show_status_overlay.
  virtual void render_status(button_status status);
  // Enabled and use_overlay: the overlay cleared for off, tinted for mixed and on.
  virtual void show_status_overlay(button_status status);

  // The title's text, then the title centred.
  void set_title(const std::string& text);

  void set_hovering(bool flag) override;
  bool accepts_mouse_down(const OVLEvent&) override { return true; }
  void mouse_down(const OVLEvent& event) override;
  void mouse_up(const OVLEvent& event) override;
  void bounds_changed() override;

 protected:
  // True when the event's point lies inside the button.
  bool contains_event(const OVLEvent& event) const;
  // The click: click_block while the button is still enabled.
  void click();

 private:
  // base and overlay take the button's size now (their constraints keep them there), then the
  // label gets its text's height, centred.
  void centre_title();

  std::shared_ptr<OVLImageView> image_view_;
  std::shared_ptr<OVLLabelView> label_;
};

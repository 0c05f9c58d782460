/*
 * Draws the send button by repainting it from its current state. Setup gives the layers their
 * fixed look; changes of appearance or status, and show_hover_overlay, then lead to render(),
 * which picks the colours from enabled, status and dark_mode. Code that sets enabled directly must
 * call render() itself for the new look to show.
 */
#include "Composer/Buttons/OVLSendButtonView.h"

#include "Core/Caches/VLMFont.h"
#include "Core/Caches/VLMFontManager.h"
#include "Platform/Layer/PropertyKeys.h"
#include "Toolkit/Appearance/VLMColorManager.h"

namespace {

constexpr double border_alpha = 0.5;
constexpr double disabled_title_alpha = 0.5;

nova::layer::Rgba rgba_of(const nova::Color& color) { return {color.red, color.green, color.blue, color.alpha}; }

}  // namespace

void OVLSendButtonView::setup_layers() {
  OVLButtonView::setup_layers();
  enable_hover = true;
  set_background_color(light_grey(0));
  auto title = label();
  title->custom_color = true;
  title->text_layer->set_foreground_color(light_grey(disabled_title_alpha));
  title->text_layer->set_font(VLMFont{VLMFontManager::system_family, title_size, true}.description());
  set_border_color(light_grey(border_alpha));
  set_border_width(1);
  type = button_type::standard;
  set_corner_radius(corner_radius);
  // The look follows the state at once: a press is black while the mouse is down, not a fade.
  for (OVLView* layer : {static_cast<OVLView*>(this), base.get(), overlay.get(), static_cast<OVLView*>(title.get())})
    layer->disable_implicit_animations();
  // The title's colour is set on its text layer, so that key's animation is switched off there as
  // well.
  title->text_layer->set_null_actions({std::string(nova::layer::keys::foreground_color)});
}

void OVLSendButtonView::dark_mode_changed() {
  OVLButtonView::dark_mode_changed();
  render();
}

void OVLSendButtonView::hover_changed(bool) {
  // Clears the overlay so that it does not tint the pressed background.
  if (status == button_status::on) overlay->set_background_color(nova::layer::Rgba::clear());
}

void OVLSendButtonView::show_hover_overlay(bool) { render(); }

void OVLSendButtonView::render_status(button_status) {
  hovering = false;
  render();
}

void OVLSendButtonView::render() {
  auto& title = *label()->text_layer;
  set_border_color(light_grey(border_alpha));
  if (enabled) {
    title.set_foreground_color(nova::layer::Rgba::white());
    // Any status but off counts as pressed: on gives black, off gives the accent.
    set_background_color(status != button_status::off ? nova::layer::Rgba{0, 0, 0, 1}
                                                      : rgba_of(VLMColorManager::shared().accent));
    return;
  }
  set_background_color(nova::layer::Rgba::clear());
  title.set_foreground_color(dark_mode ? nova::layer::Rgba{1, 1, 1, disabled_title_alpha}
                                       : light_grey(disabled_title_alpha));
}

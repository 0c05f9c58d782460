#include "List/MessageList/OVLMessageTableCellViewButtons.h"

#include "Toolkit/Appearance/VLMColorManager.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"

namespace {

constexpr double cell_button_scale = 2.0;

nova::layer::Rgba cell_button_rgba(const nova::Color& color, double alpha) {
  return {color.red, color.green, color.blue, alpha};
}

}  // namespace

std::shared_ptr<OVLImageView> OVLMessageTableCellViewButton::overlay_image_view() {
  if (!overlay_image_view_) {
    overlay_image_view_ = OVLView::make<OVLImageView>();
    overlay_image_view_->set_opacity(alpha_overlay_image_view);
    overlay_image_view_->set_contents_scale(cell_button_scale);
  }
  return overlay_image_view_;
}

void OVLMessageTableCellViewButton::setup_layers() {
  OVLButtonView::setup_layers();
  enable_hover = true;
  use_overlay = false;
  auto preview = overlay_image_view();
  auto picture = image_view();
  base->insert_sublayer(preview, 0);
  fill_superlayer(*preview);
  (void)picture;
  update_preview();
}

void OVLMessageTableCellViewButton::set_hovering(bool flag) {
  OVLButtonView::set_hovering(flag);
  update_preview();
}

void OVLMessageTableCellViewButton::render_status(button_status shown) {
  OVLButtonView::render_status(shown);
  update_preview();
}

void OVLMessageTableCellViewButton::update_preview() {
  auto preview = overlay_image_view();
  const bool show = hovering && status == button_status::off;
  preview->set_contents(image);
  preview->set_opacity(show ? alpha_overlay_image_view : 0);
}

nova::layer::Rgba OVLMessageTableCellViewUnreadButton::pressed_red() {
  // Hues run from 0 to 1: 340 is taken as 1, the red at the end of the circle.
  const nova::Color red = nova::Color::hsb(340, 1, 1);
  return {red.red, red.green, red.blue, 1};
}

std::shared_ptr<OVLView> OVLMessageTableCellViewUnreadButton::overlay_unread_view() {
  if (!overlay_unread_view_) {
    overlay_unread_view_ = OVLView::make<OVLView>();
    overlay_unread_view_->set_opacity(alpha_overlay);
    overlay_unread_view_->set_corner_radius(dot_radius);
    overlay_unread_view_->set_contents_scale(cell_button_scale);
  }
  return overlay_unread_view_;
}

void OVLMessageTableCellViewUnreadButton::setup_layers() {
  OVLButtonView::setup_layers();
  enable_hover = true;
  use_overlay = false;
  base->set_corner_radius(dot_radius);
  base->set_background_color(cell_button_rgba(VLMColorManager::shared().accent, 1));
  auto under = overlay_unread_view();
  insert_sublayer(under, 0);
  fill_superlayer(*under);
  update_preview();
}

void OVLMessageTableCellViewUnreadButton::set_hovering(bool flag) {
  OVLButtonView::set_hovering(flag);
  update_preview();
}

void OVLMessageTableCellViewUnreadButton::render_status(button_status shown) {
  if (!enabled) return;
  switch (shown) {
    case button_status::on:
      base->set_background_color(cell_button_rgba(VLMColorManager::shared().accent, 1));
      break;
    case button_status::mixed:
      base->set_background_color(pressed_red());
      break;
    case button_status::off:
      base->set_background_color(nova::layer::Rgba::clear());
      break;
  }
  update_preview();
}

void OVLMessageTableCellViewUnreadButton::update_preview() {
  auto under = overlay_unread_view();
  const bool show = hovering && status == button_status::off;
  under->set_background_color(pressed_red());
  under->set_opacity(show ? alpha_overlay : 0);
}

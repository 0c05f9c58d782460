/*
 * Turns presses and hover into a status and the look of two layers. mouse_down stores the old
 * status and shows mixed; mouse_up settles the final status, draws it and, for a release inside,
 * clicks. Hover and status tints share the overlay's background, so the later call decides what
 * shows. Picture and title layers are made when first asked for, and centring the title after a
 * bounds change makes the title too.
 */
#include "Toolkit/Layer/OVLButtonView.h"

#include "Core/Caches/VLMFontManager.h"
#include "Platform/Layer/Autoresizing.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"

namespace {

constexpr double title_font_size = 13;
constexpr double layer_scale = 2.0;

}  // namespace

void OVLButtonView::setup_layer() {
  OVLOverView::setup_layer();
  setup_layers();
  observe_bounds();
}

void OVLButtonView::setup_layers() {
  // base is added first, so overlay lies above it. Each joins the button before fill_superlayer,
  // which gives the superlayer its layout manager.
  for (const auto& layer : {base, overlay}) {
    layer->setup_layer();
    layer->set_contents_scale(layer_scale);
    add_sub_view(layer);
    fill_superlayer(*layer);
  }
}

std::shared_ptr<OVLImageView> OVLButtonView::image_view() {
  if (image_view_) return image_view_;
  use_images = true;
  image_view_ = OVLView::make<OVLImageView>();
  image_view_->set_contents_scale(layer_scale);
  image_view_->nsview = base->nsview;
  image_view_->set_nsview_recursively(image_view_->nsview.lock());
  image_view_->update_backing();
  // Index 0 keeps the picture beneath a title that was added earlier.
  base->insert_sublayer(image_view_, 0);
  fill_superlayer(*image_view_);
  return image_view_;
}

std::shared_ptr<OVLLabelView> OVLButtonView::label() {
  if (label_) return label_;
  label_ = OVLView::make<OVLLabelView>();
  label_->set_frame(base->bounds());
  label_->set_contents_scale(layer_scale);
  label_->set_autoresizing_mask(nova::layer::autoresize_width | nova::layer::autoresize_height);
  auto& text = *label_->text_layer;
  text.set_alignment(nova::layer::TextAlignment::center);
  text.set_font(VLMFont{VLMFontManager::system_family, title_font_size, true}.description());
  text.set_truncation(nova::layer::TextTruncation::end);
  // The label needs its host before update_backing, which takes the window's scale from it and
  // falls back to 2.0 without one.
  label_->nsview = base->nsview;
  label_->set_nsview_recursively(label_->nsview.lock());
  label_->update_backing();
  base->add_sublayer(label_);
  return label_;
}

void OVLButtonView::set_title(const std::string& text) {
  label()->text_layer->set_text(text);
  centre_title();
}

void OVLButtonView::bounds_changed() {
  OVLOverView::bounds_changed();
  centre_title();
}

void OVLButtonView::centre_title() {
  const nova::layer::Rect own{0, 0, bounds().size.width, bounds().size.height};
  // base is sized before label() runs, because a label made there takes its first frame from
  // base's bounds.
  base->set_frame(own);
  overlay->set_frame(own);
  auto title = label();
  auto placement = title->text_layer->vertically_centred(own.height());
  title->set_frame({0, placement.y, title->frame().width(), placement.height});
}

void OVLButtonView::show_hover_overlay(bool flag) {
  overlay->set_background_color(flag ? tint(hover_alpha) : nova::layer::Rgba::clear());
}

void OVLButtonView::render_status(button_status shown) {
  if (!enabled) return;
  if (render_status_block) {
    render_status_block(*this, *overlay, shown);
  } else if (use_images) {
    switch (shown) {
      case button_status::on:
        image_view()->set_contents(image);
        break;
      case button_status::mixed:
        image_view()->set_contents(mixed_image);
        break;
      case button_status::off:
        image_view()->set_contents(alternate_image);
        break;
    }
  }
  show_status_overlay(shown);
}

void OVLButtonView::show_status_overlay(button_status shown) {
  if (!enabled || !use_overlay) return;
  switch (shown) {
    case button_status::off:
      overlay->set_background_color(nova::layer::Rgba::clear());
      break;
    case button_status::mixed:
      overlay->set_background_color(tint(mixed_alpha));
      break;
    case button_status::on:
      overlay->set_background_color(tint(on_alpha));
      break;
  }
}

void OVLButtonView::set_hovering(bool flag) {
  hovering = flag;
  if (hover_block) hover_block(*this, flag);
  if (enabled) {
    hover_changed(flag);
  } else {
    // A disabled button still records hovering and calls hover_block; clearing here removes a tint
    // left from when it was enabled.
    show_hover_overlay(false);
  }
}

void OVLButtonView::mouse_down(const OVLEvent&) {
  if (!enabled) return;
  cached_status = status;
  status = button_status::mixed;
  render_status(status);
}

void OVLButtonView::mouse_up(const OVLEvent& event) {
  if (!enabled) return;
  bool inside = contains_event(event);
  if (type == button_type::toggle) {
    if (!inside) {
      status = cached_status;
      render_status(status);
      return;
    }
    // Worked out from cached_status, since status itself is mixed during the press: cached off
    // gives on, cached on gives off, and cached mixed gives on.
    status = cached_status == button_status::on ? button_status::off : button_status::on;
    render_status(status);
    click();
    return;
  }
  status = button_status::off;
  // Status is settled and drawn before the click, so click_block sees the final value.
  render_status(status);
  if (inside) click();
}

bool OVLButtonView::contains_event(const OVLEvent& event) const {
  return contains_point(convert_point_from(event.point, nullptr));
}

void OVLButtonView::click() {
  // enabled is tested again because a render_status_block run just before may have disabled the
  // button.
  if (enabled && click_block) click_block(*this);
}

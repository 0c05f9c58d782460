/*
 * Builds the layers of the sender button: a round, bordered picture and a one-line mail label.
 * Both are created lazily by their accessors, then setup_layers gives them the base layer's host
 * and scale, adds them to the base and pins them. Their content is set from outside through the
 * same accessors.
 */
#include "Composer/Sender/OVLComposerAccountButtonView.h"

#include "Core/Caches/VLMFontManager.h"
#include "Platform/Layer/Host.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"

namespace {

// Used for a new label, and by join_host_of when no window scale is known.
constexpr double button_scale = 2.0;
constexpr double picture_border_alpha = 0.2;

// A layer joins the base layer's host, with the host window's scale (2 without one) and the
// appearance.
void join_host_of(OVLView& layer, const OVLView& from) {
  auto host = from.nsview.lock();
  layer.nsview = host;
  layer.set_nsview_recursively(host);
  const auto scale = host ? host->window_scale() : std::nullopt;
  layer.set_contents_scale(scale.value_or(button_scale));
  layer.dark_mode = layer.is_dark_mode();
}

}  // namespace

const std::shared_ptr<OVLLabelView>& OVLComposerAccountButtonView::account_composer_label() {
  if (!account_composer_label_) {
    account_composer_label_ = OVLView::make<OVLLabelView>();
    account_composer_label_->set_name("account_label");
    // Only a starting frame; the pins in setup_layers decide the final one.
    account_composer_label_->set_frame(base->bounds());
    account_composer_label_->set_contents_scale(button_scale);
    auto& text = *account_composer_label_->text_layer;
    text.set_font(VLMFont{VLMFontManager::system_family, label_font_size, true}.description());
    text.set_truncation(nova::layer::TextTruncation::end);
  }
  return account_composer_label_;
}

const std::shared_ptr<OVLImageView>& OVLComposerAccountButtonView::account_composer_image_view() {
  if (!account_composer_image_view_) {
    account_composer_image_view_ = OVLView::make<OVLImageView>();
    account_composer_image_view_->set_name("image_view");
    // Half of the 24-point side gives a radius of 12, which turns the square into a circle.
    account_composer_image_view_->set_corner_radius(picture_size / 2);
    account_composer_image_view_->set_border_width(1);
    account_composer_image_view_->set_border_color({0, 0, 0, picture_border_alpha});
  }
  return account_composer_image_view_;
}

void OVLComposerAccountButtonView::setup_layers() {
  OVLPopUpButtonView::setup_layers();
  base->set_name("composer_account_button");

  const auto& picture = account_composer_image_view();
  join_host_of(*picture, *base);
  base->add_sublayer(picture);
  pin_min_x_to_superlayer(*picture, picture_x);
  // The factor 0 drops the superlayer's size, leaving the constant 24. The picture thus ends at 20
  // + 24 = 44, 11 points before the label.
  match_superlayer_width_scaled(*picture, picture_size, 0);
  match_superlayer_height_scaled(*picture, picture_size, 0);
  pin_min_y_to_superlayer(*picture, std::nullopt, 0);

  const auto& label = account_composer_label();
  join_host_of(*label, *base);
  label->update_backing();
  base->add_sublayer(label);
  pin_min_x_to_superlayer(*label, label_x);
  // The label's width follows the button: at 300 points wide it runs from 55 to 295, so 240
  // points.
  pin_max_x_to_superlayer(*label, label_inset);
  match_superlayer_height_scaled(*label, label_height, 0);
  pin_min_y_to_superlayer(*label, std::nullopt, label_y);
}

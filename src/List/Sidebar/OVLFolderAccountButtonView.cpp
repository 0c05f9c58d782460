/*
 * Builds the account header's layers in setup_layers and afterwards switches its hover state. The
 * getters make the picture, the name and the shade on first use and keep them, so an owner can
 * fill them before or after the setup. The picture and the name go into the base layer, while the
 * shade goes into the button itself, beneath the base. set_hovering drives the shade, and
 * hover_changed the button's own tint.
 */
#include "List/Sidebar/OVLFolderAccountButtonView.h"

#include "Core/Caches/VLMFontManager.h"
#include "Platform/Layer/Host.h"
#include "Toolkit/Appearance/VLMColorManager.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"

namespace {

constexpr double account_button_scale = 2.0;
constexpr double account_label_top = 8;
constexpr double picture_border_alpha = 0.2;

// Gives a layer the host of `from`, passed down its tree, and the host's backing.
void join_host_of(OVLView& layer, const OVLView& from) {
  // The host is held weakly, so a layer whose host is gone or not yet set passes null down the
  // tree.
  auto host = from.nsview.lock();
  layer.nsview = host;
  layer.set_nsview_recursively(host);
  layer.update_backing();
}

}  // namespace

const std::shared_ptr<OVLView>& OVLFolderAccountButtonView::overlay_hover_view() {
  if (!overlay_hover_view_) {
    overlay_hover_view_ = OVLView::make<OVLView>();
    overlay_hover_view_->set_background_color({0, 0, 0, shade_alpha});
    // Black at 0.07 under an opacity of 0.6 darkens by about 0.042.
    overlay_hover_view_->set_opacity(alpha_overlay);
    overlay_hover_view_->set_contents_scale(account_button_scale);
  }
  return overlay_hover_view_;
}

const std::shared_ptr<OVLLabelView>& OVLFolderAccountButtonView::account_label() {
  if (!account_label_) {
    account_label_ = OVLView::make<OVLLabelView>();
    account_label_->set_name("account_label");
    pin_min_y_to_superlayer(*account_label_, std::nullopt, account_label_top);
    pin_max_x_to_superlayer(*account_label_, label_inset);
    account_label_->set_contents_scale(account_button_scale);
    auto& text = *account_label_->text_layer;
    text.set_font(VLMFontManager::shared().get_font(label_font, label_font_size).description());
    const nova::Color& colour = VLMColorManager::shared().subjectUnselected;
    account_label_->custom_color = true;
    text.set_foreground_color({colour.red, colour.green, colour.blue, colour.alpha});
    text.set_truncation(nova::layer::TextTruncation::end);
  }
  return account_label_;
}

const std::shared_ptr<OVLImageView>& OVLFolderAccountButtonView::account_image_view() {
  if (!account_image_view_) {
    account_image_view_ = OVLView::make<OVLImageView>();
    account_image_view_->set_name("image_View");
    // Half the side, 24 / 2 = 12, rounds the square into a circle.
    account_image_view_->set_corner_radius(picture_size / 2);
    account_image_view_->set_border_width(1);
    account_image_view_->set_border_color({0, 0, 0, picture_border_alpha});
  }
  return account_image_view_;
}

void OVLFolderAccountButtonView::setup_layers() {
  OVLButtonView::setup_layers();
  enable_hover = true;
  base->set_name("folder_account_button");

  const auto& picture = account_image_view();
  join_host_of(*picture, *base);
  base->add_sublayer(picture);
  pin_min_x_to_superlayer(*picture, picture_inset);
  match_superlayer_width_scaled(*picture, picture_size, 0);
  match_superlayer_height_scaled(*picture, picture_size, 0);
  center_y_in_superlayer(*picture, 0);

  const auto& label = account_label();
  join_host_of(*label, *base);
  base->add_sublayer(label);
  // The name starts at 16 + 24 + 10 = 50 points, so the picture has to be placed first.
  place_right_of_sibling(*label, *picture, label_spacing);
  pin_max_x_to_superlayer(*label, label_inset);
  match_superlayer_height_scaled(*label, label_height, 0);
  center_y_in_superlayer(*label, 0);

  const auto& shade = overlay_hover_view();
  join_host_of(*shade, *this);
  auto& below = sublayers();
  std::size_t base_index = 0;
  for (std::size_t i = 0; i < below.size(); ++i) {
    if (below[i] == base) base_index = i;
  }
  // Taking the base's own index pushes the base up by one: with the base at 0, the shade gets 0
  // and the base 1, which keeps the picture and the name above the shade.
  insert_sublayer(shade, base_index);
  fill_superlayer(*shade);

  // The qualified call bypasses this class's override, so the shade is hidden separately on the
  // next line.
  OVLButtonView::set_hovering(false);
  shade->set_opacity(0);
}

void OVLFolderAccountButtonView::hover_changed(bool flag) { show_hover_overlay(flag); }

void OVLFolderAccountButtonView::set_hovering(bool flag) {
  OVLButtonView::set_hovering(flag);
  overlay_hover_view()->set_opacity(flag ? alpha_overlay : 0);
}

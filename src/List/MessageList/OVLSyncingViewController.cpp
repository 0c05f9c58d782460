/*
 * Draws the syncing banner as a gradient with a line of text over it. Loading builds both with
 * light colours; update_sync_label then takes size, colours and wording afresh from the root layer
 * and loading_more, and an appearance change runs that same path.
 */
#include "List/MessageList/OVLSyncingViewController.h"

#include "Core/Caches/VLMFontManager.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Layer/Autoresizing.h"
#include "Platform/Layer/GradientLayer.h"
#include "Toolkit/Appearance/VLMColorManager.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"
#include "Toolkit/Layer/OVLViewControllerView.h"

namespace {

constexpr const char* sync_label_font = "SFProDisplay-Medium";
constexpr double sync_label_font_size = 14;
// The window background of the dark appearance.
constexpr nova::layer::Rgba sync_dark_window_background{0.196, 0.196, 0.196, 1};

// Changes the alpha only and keeps red, green and blue: a gradient from clear black to white can
// pass through grey, one from clear white does not.
nova::layer::Rgba sync_transparent(nova::layer::Rgba colour) {
  colour.alpha = 0;
  return colour;
}

}  // namespace

OVLSyncingViewController::OVLSyncingViewController() : gradientLayer(nova::layer::GradientLayer::create()) {}

void OVLSyncingViewController::view_did_load(const std::shared_ptr<OVLViewControllerView>& root) {
  root->set_background_color(nova::layer::Rgba::clear());

  const auto white = nova::layer::Rgba::white();
  gradientLayer->set_frame(root->bounds());
  gradientLayer->set_autoresizing_mask(nova::layer::autoresize_width | nova::layer::autoresize_height);
  gradientLayer->set_colors({sync_transparent(white), white});
  // The last colour holds from its stop to the end: with a height of 50 the fade covers the first
  // 30 and the rest is opaque.
  gradientLayer->set_locations({0.0, opaque_from});
  root->add_sublayer(gradientLayer);

  auto& label = *sync_label;
  label.set_name("sync_label");
  label.text_layer->set_text(vlm_localized("Syncing"));
  // The named face when it is installed, else the system font of that size.
  label.text_layer->set_font(VLMFontManager::shared().get_font(sync_label_font, sync_label_font_size).description());
  const nova::Color& colour = VLMColorManager::shared().subjectUnselected;
  label.custom_color = true;
  label.text_layer->set_foreground_color({colour.red, colour.green, colour.blue, colour.alpha});
  label.text_layer->set_alignment(nova::layer::TextAlignment::center);
  // Added after the gradient, so the text is drawn over it.
  root->add_sub_view(sync_label);
  pin_min_x_to_superlayer(label, label_left);
  pin_max_x_to_superlayer(label, label_right);
  match_superlayer_height_scaled(label, label_height, 0);
  pin_max_y_to_superlayer(label, std::nullopt, label_bottom);
}

void OVLSyncingViewController::dark_mode_changed(bool) { update_sync_label(); }

void OVLSyncingViewController::update_sync_label() {
  const auto& root = view();
  gradientLayer->set_frame(root->bounds());
  // The appearance is read from the root layer, not from dark_mode_changed's argument, so the
  // root's flag must be current before this runs.
  const bool dark = root->dark_mode;
  const nova::layer::Rgba base = dark ? sync_dark_window_background : nova::layer::Rgba::white();
  gradientLayer->set_colors({sync_transparent(base), base});
  sync_label->text_layer->set_text(vlm_localized(loading_more ? "Loading More..." : "Syncing..."));
}

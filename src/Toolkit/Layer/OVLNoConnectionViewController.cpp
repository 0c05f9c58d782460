#include "Toolkit/Layer/OVLNoConnectionViewController.h"

#include "Core/Caches/VLMFontManager.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Layer/Autoresizing.h"
#include "Platform/Layer/GradientLayer.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"
#include "Toolkit/Layer/OVLViewControllerView.h"

namespace {

// The system's light grey.
constexpr nova::layer::Rgba light_gray{2.0 / 3, 2.0 / 3, 2.0 / 3, 1};
constexpr const char* label_font = "SFProDisplay-Medium";
constexpr double label_font_size = 14;

}  // namespace

OVLNoConnectionViewController::OVLNoConnectionViewController()
    : gradientLayer(nova::layer::GradientLayer::create()) {}

void OVLNoConnectionViewController::view_did_load(const std::shared_ptr<OVLViewControllerView>& root) {
  root->set_background_color(nova::layer::Rgba::clear());

  // A new root layer has not been given an appearance by any tree yet: the base colour follows
  // the one its tree will have.
  const bool dark = root->dark_mode || root->is_dark_mode();
  const nova::layer::Rgba base = dark ? nova::layer::Rgba::black() : nova::layer::Rgba::white();
  nova::layer::Rgba transparent = base;
  transparent.alpha = 0;
  gradientLayer->set_frame(root->bounds());
  gradientLayer->set_autoresizing_mask(nova::layer::autoresize_width | nova::layer::autoresize_height);
  gradientLayer->set_locations({0.0, opaque_from});
  gradientLayer->set_colors({transparent, base});
  root->add_sublayer(gradientLayer);

  auto& label = *no_conenction_label;
  label.set_name("no_connection_label");
  label.text_layer->set_text(vlm_localized("Connection Not Available"));
  label.text_layer->set_font(VLMFontManager::shared().get_font(label_font, label_font_size).description());
  label.custom_color = true;
  label.text_layer->set_foreground_color(light_gray);
  label.text_layer->set_alignment(nova::layer::TextAlignment::center);
  root->add_sub_view(no_conenction_label);

  pin_min_x_to_superlayer(label, label_left);
  pin_max_x_to_superlayer(label, label_right);
  match_superlayer_height_scaled(label, label_height, 0);
  pin_max_y_to_superlayer(label, std::nullopt, label_bottom);
}

/*
 * Builds the sending banner and hands it out through a replaceable factory. Install and make share
 * one factory behind a mutex; an empty factory, or one that yields null, falls back to the plain
 * banner. Once loaded, the view follows the shadow it is given: a new shadow clears the percent
 * text, progress rewrites it, and a click on the button cancels the operation that the shadow
 * still points to.
 */
#include "List/MessageList/OVLSendingViewController.h"

#include "Core/Operations/VLMBaseOperation.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Store/Shadows/VLMActionShadow.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"
#include "Toolkit/Layer/OVLViewControllerView.h"

#include <cstdio>
#include <mutex>

namespace {

constexpr nova::layer::Rgba sending_background{0.5, 0.5, 0.5, 1};
constexpr double sending_button_radius = 8;

std::mutex& sending_factory_mutex() {
  static std::mutex mutex;
  return mutex;
}

VLMSendingBannerFactory& sending_factory() {
  static VLMSendingBannerFactory factory;
  return factory;
}

}  // namespace

void vlm_install_sending_banner_factory(VLMSendingBannerFactory factory) {
  std::lock_guard lock(sending_factory_mutex());
  sending_factory() = std::move(factory);
}

std::shared_ptr<OVLSendingViewController> vlm_make_sending_banner() {
  VLMSendingBannerFactory factory;
  {
    // Copied under the lock and called after its release: the mutex is not recursive, so a factory
    // that installs or makes a banner itself would otherwise deadlock.
    std::lock_guard lock(sending_factory_mutex());
    factory = sending_factory();
  }
  if (factory) {
    if (auto made = factory()) return made;
  }
  return std::make_shared<OVLSendingViewController>();
}

void OVLSendingViewController::view_did_load(const std::shared_ptr<OVLViewControllerView>& root) {
  const Measures layout = measures();
  root->set_background_color(sending_background);

  auto& button = *cancel_btn;
  button.set_name(layout.button_name);
  button.set_corner_radius(sending_button_radius);
  button.set_border_width(1);
  button.set_border_color(nova::layer::Rgba::white());
  button.set_title(vlm_localized("Cancel"));
  button.label()->custom_color = true;
  button.label()->text_layer->set_foreground_color(nova::layer::Rgba::white());
  // The controller owns the button and the button owns this closure, so a strong pointer here
  // would keep all three alive for good.
  std::weak_ptr<OVLViewController> weak_self = weak_from_this();
  button.click_block = [weak_self](OVLButtonView&) {
    if (auto self = std::static_pointer_cast<OVLSendingViewController>(weak_self.lock())) self->cancel_clicked();
  };
  root->add_sub_view(cancel_btn);
  match_superlayer_width_scaled(button, layout.button_width, 0);
  pin_max_x_to_superlayer(button, button_right);
  match_superlayer_height_scaled(button, button_height, 0);
  center_y_in_superlayer(button, 0);

  auto& label = *sending_label;
  label.set_name(layout.label_name);
  label.custom_color = true;
  label.text_layer->set_foreground_color(nova::layer::Rgba::white());
  root->add_sub_view(sending_label);
  pin_min_x_to_superlayer(label, label_left);
  place_left_of_sibling(label, button, std::nullopt, layout.label_spacing);
  match_superlayer_height_scaled(label, label_height, 0);
  center_y_in_superlayer(label, 0);
}

void OVLSendingViewController::set_action_shadow(std::shared_ptr<VLMActionShadow> shadow) {
  action_shadow = std::move(shadow);
  set_upload_progress(std::nullopt);
}

void OVLSendingViewController::set_upload_progress(std::optional<double> percent) {
  if (!percent) {
    sending_label->text_layer->clear_text();
    return;
  }
  char text[32];
  // Rounds to whole percent: 42.4 gives "42%", 99.7 gives "100%".
  std::snprintf(text, sizeof text, "%.0f%%", *percent);
  sending_label->text_layer->set_text(text);
}

void OVLSendingViewController::cancel_clicked() {
  if (!action_shadow) return;
  // The shadow holds the operation weakly, so a send that has already been released makes the
  // click do nothing.
  if (auto operation = action_shadow->related_operation.lock()) operation->cancel_operation(false);
}

#include "Composer/Banner/OVLComposerSendingViewController.h"

#include "Core/Caches/VLMFontManager.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Store/Shadows/VLMActionShadow.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"
#include "Toolkit/Layer/OVLViewControllerView.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>

namespace {

// The system's grey.
constexpr nova::layer::Rgba banner_background{0.5, 0.5, 0.5, 1};
constexpr double button_radius = 8;
constexpr double button_width = 100;
constexpr double button_height = 20;
constexpr double button_right = 20;
constexpr double label_left = 25;
constexpr double label_spacing = 20;
constexpr double label_height = 20;

// The first `count` characters of UTF-8 text (the text itself when it is not UTF-8).
std::string first_characters(const std::string& text, long count) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text.substr(0, count);
  const char* end = g_utf8_offset_to_pointer(text.data(), count);
  return std::string(text.data(), end);
}

long character_count(const std::string& text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return static_cast<long>(text.size());
  return g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
}

}  // namespace

std::string OVLComposerSendingViewController::label_text(const std::string& subject, std::optional<double> percent) {
  std::string text = character_count(subject) >= subject_cut ? first_characters(subject, subject_cut - 1) + "..." : subject;
  if (percent) {
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.0f%%", *percent);
    text += " ";
    text += figure;
  }
  return text;
}

void OVLComposerSendingViewController::view_did_load(const std::shared_ptr<OVLViewControllerView>& root) {
  root->set_background_color(banner_background);

  auto& button = *cancel_btn;
  button.set_name("empty_btn");
  button.set_corner_radius(button_radius);
  button.set_border_width(1);
  button.set_border_color(nova::layer::Rgba::white());
  button.set_title(vlm_localized("Cancel"));
  button.label()->custom_color = true;
  button.label()->text_layer->set_foreground_color(nova::layer::Rgba::white());
  std::weak_ptr<OVLViewController> weak_self = weak_from_this();
  button.click_block = [weak_self](OVLButtonView&) {
    if (auto self = std::static_pointer_cast<OVLComposerSendingViewController>(weak_self.lock())) self->cancel_clicked();
  };
  root->add_sub_view(cancel_btn);
  match_superlayer_width_scaled(button, button_width, 0);
  pin_max_x_to_superlayer(button, button_right);
  match_superlayer_height_scaled(button, button_height, 0);
  center_y_in_superlayer(button, 0);

  auto& label = *sending_label;
  label.set_name("empty_label");
  label.text_layer->set_text(vlm_localized("Cancel"));
  // The named face when it is installed, else the desktop's sans face of that size.
  label.text_layer->set_font(VLMFontManager::shared().get_font(font_name, font_size).description());
  label.custom_color = true;
  label.text_layer->set_foreground_color(nova::layer::Rgba::white());
  root->add_sub_view(sending_label);
  pin_min_x_to_superlayer(label, label_left);
  place_left_of_sibling(label, button, std::nullopt, label_spacing);
  match_superlayer_height_scaled(label, label_height, 0);
  center_y_in_superlayer(label, 0);
}

void OVLComposerSendingViewController::set_action_shadow(std::shared_ptr<VLMActionShadow> shadow) {
  if (action_shadow && action_shadow != shadow) action_shadow->upload_progress_block = nullptr;
  action_shadow = std::move(shadow);
  if (action_shadow) {
    std::weak_ptr<OVLViewController> weak = weak_from_this();
    action_shadow->upload_progress_block = [weak](const void*, std::uint64_t sent, std::uint64_t expected) {
      if (auto self = std::static_pointer_cast<OVLComposerSendingViewController>(weak.lock()))
        self->set_progress(sent, expected);
    };
  }
  set_upload_progress(std::nullopt);
}

void OVLComposerSendingViewController::set_upload_progress(std::optional<double> percent) {
  sending_label->text_layer->set_text(label_text(bound_subject(), percent));
}

void OVLComposerSendingViewController::set_progress(std::uint64_t sent, std::uint64_t expected) {
  if (sent == 0 || expected == 0) return;
  const double percent = static_cast<double>(std::min(sent, expected)) / static_cast<double>(expected) * 100;
  std::weak_ptr<OVLViewController> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak, percent] {
    if (auto self = std::static_pointer_cast<OVLComposerSendingViewController>(weak.lock()))
      self->set_upload_progress(percent);
  });
}

std::string OVLComposerSendingViewController::bound_subject() const {
  return action_shadow && action_shadow->draft_shadow ? action_shadow->draft_shadow->subject : std::string();
}

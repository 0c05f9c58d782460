/*
 * Fills the sending banner with a shortened subject and a percentage. Binding a send puts a
 * progress block on it that holds the banner weakly; each usable report becomes a percentage and
 * is passed to the main queue, where the label is rewritten. The text is rebuilt from the bound
 * send each time, so no earlier label text is reused. The label must exist before a send is bound,
 * since binding writes to it at once.
 */
#include "Composer/Banner/OVLComposerSendingViewController.h"

#include "Core/Caches/VLMFontManager.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Store/Shadows/VLMActionShadow.h"
#include "Toolkit/Layer/OVLViewControllerView.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>

namespace {

// Wider than the list's own button, and nearer the label.
constexpr double banner_button_width = 100;
constexpr double banner_label_spacing = 20;

// The first `count` characters of UTF-8 text (the text itself when it is not UTF-8).
std::string first_characters(const std::string& text, long count) {
  // Invalid UTF-8 is cut by bytes, in step with character_count, which then counts bytes too.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text.substr(0, count);
  // Walks forward without a bounds check, so the text must hold at least `count` characters;
  // label_text cuts only after checking the length.
  const char* end = g_utf8_offset_to_pointer(text.data(), count);
  return std::string(text.data(), end);
}

long character_count(const std::string& text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return static_cast<long>(text.size());
  return g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
}

}  // namespace

std::string OVLComposerSendingViewController::label_text(const std::string& subject, std::optional<double> percent) {
  // A 16-character subject becomes its first 15 plus the dots; one of 15 is shown whole.
  std::string text = character_count(subject) >= subject_cut ? first_characters(subject, subject_cut - 1) + "..." : subject;
  if (percent) {
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.0f%%", *percent);
    text += " ";
    text += figure;
  }
  return text;
}

OVLSendingViewController::Measures OVLComposerSendingViewController::measures() const {
  return {.button_width = banner_button_width, .label_spacing = banner_label_spacing, .button_name = "empty_btn", .label_name = "empty_label"};
}

void OVLComposerSendingViewController::view_did_load(const std::shared_ptr<OVLViewControllerView>& root) {
  OVLSendingViewController::view_did_load(root);
  auto& label = *sending_label;
  label.text_layer->set_text(vlm_localized("Cancel"));
  // The named face when it is installed, else the desktop's sans face of that size.
  label.text_layer->set_font(VLMFontManager::shared().get_font(font_name, font_size).description());
}

void OVLComposerSendingViewController::set_action_shadow(std::shared_ptr<VLMActionShadow> shadow) {
  // Rebinding the same send skips this, as its block is replaced just below.
  if (action_shadow && action_shadow != shadow) action_shadow->upload_progress_block = nullptr;
  action_shadow = std::move(shadow);
  if (action_shadow) {
    std::weak_ptr<OVLViewController> weak = weak_from_this();
    action_shadow->upload_progress_block = [weak](const void*, std::uint64_t sent, std::uint64_t expected) {
      if (auto self = std::static_pointer_cast<OVLComposerSendingViewController>(weak.lock()))
        self->set_progress(sent, expected);
    };
  }
  // Drops the previous send's percentage; with no send bound the label becomes empty.
  set_upload_progress(std::nullopt);
}

void OVLComposerSendingViewController::set_upload_progress(std::optional<double> percent) {
  sending_label->text_layer->set_text(label_text(bound_subject(), percent));
}

void OVLComposerSendingViewController::set_progress(std::uint64_t sent, std::uint64_t expected) {
  // A zero total would also make the division below meaningless.
  if (sent == 0 || expected == 0) return;
  // Sent is capped at the total, so 120 of 100 gives 100, and 2 of 5 gives 40.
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

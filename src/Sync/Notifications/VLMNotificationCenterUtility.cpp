#include "Sync/Notifications/VLMNotificationCenterUtility.h"

#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/System/UserNotifier.h"

#include <atomic>

namespace VLMNotificationCenterUtility {
namespace {

std::optional<std::string>& badge_state() {
  static std::optional<std::string> label;
  return label;
}

void set_badge(const std::optional<std::string>& label) {
  badge_state() = label;
  if (const auto notifier = nova::UserNotifier::shared()) notifier->set_badge(label);
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

void install_new_mail_sink() { VLMNewMailSink::install(&notify_new_message); }

void notify_new_message(const VLMNewMailNotice& notice) {
  nova::DispatchQueue::main()->async([notice] { deliver_notification(notice); });
}

std::string notification_body(const std::string& subject, const std::string& snippet) {
  return trimmed(subject + " " + snippet);
}

void deliver_notification(const VLMNewMailNotice& notice, VLMPreferenceData* preferences) {
  if (!notice.has_account || notice.push_state == push_condition::p_none) return;
  static std::atomic<unsigned long> serial{0};
  nova::UserNotification notification;
  notification.id = "new-mail-" + std::to_string(++serial);
  notification.title = notice.has_sender ? notice.sender : "";
  notification.body = notification_body(notice.subject, notice.snippet);
  notification.user_info = {{message_key, notice.message_zguid}};
  VLMPreferenceData& store = preferences ? *preferences : VLMPreferenceData::shared();
  const std::optional<VLMPreferenceValue> sound = store.get_value(vlm_pref::notification_sound);
  if (sound && std::holds_alternative<int64_t>(*sound) && std::get<int64_t>(*sound) == 0) {
    notification.sound_name.reset();
    notification.sound_cleared = true;
  }
  if (const auto notifier = nova::UserNotifier::shared()) notifier->deliver(notification);
  set_badge(std::string(badge_mark));
}

void clear_badge() {
  nova::DispatchQueue::main()->async([] { set_badge(std::nullopt); });
}

std::optional<std::string> badge() { return badge_state(); }

}  // namespace VLMNotificationCenterUtility

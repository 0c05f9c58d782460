/*
 * Turns a clicked notification into a command to show its message, found by the zguid or else by
 * the mail and message id pair. install() registers activated() with the notifier without a
 * runner, so those clicks go to the shared action manager.
 */
#include "App/Delegate/VLMNotificationActivation.h"

#include "Actions/Manager/VLMActionManager.h"
#include "Platform/System/UserNotifier.h"
#include "Sync/Notifications/VLMNotificationCenterUtility.h"

namespace VLMNotificationActivation {
namespace {

// Null means the key is absent, as distinct from an empty value; the pointer is valid only as long
// as the map.
const std::string* text_of(const std::map<std::string, std::string>& info, const char* key) {
  const auto it = info.find(key);
  return it == info.end() ? nullptr : &it->second;
}

}  // namespace

void activated(const std::string& id, const std::map<std::string, std::string>& info, const Runner& run) {
  VLMActionCommand command;
  command.action_type = vlm_action_type::show_select_message;
  bool show = false;
  // The key's presence decides, so even an empty value here prevents the fallback to the pair.
  if (const std::string* zguid = text_of(info, VLMNotificationCenterUtility::message_key)) {
    command.zguid_message = *zguid;
    show = true;
  } else {
    const std::string* mail = text_of(info, VLMNotificationCenterUtility::mail_key);
    const std::string* mid = text_of(info, VLMNotificationCenterUtility::mid_key);
    // Both halves are needed; one alone shows nothing.
    if (mail && mid && !mail->empty() && !mid->empty()) {
      command.gmail_message_id = *mid;
      command.gmail_message_mail = *mail;
      show = true;
    }
  }
  if (show) {
    if (run) {
      run(std::move(command));
    } else {
      VLMActionManager::shared().run_action(std::move(command));
    }
  }
  // Withdrawn even when no message could be identified.
  if (const auto notifier = nova::UserNotifier::shared()) notifier->withdraw(id);
}

void install() {
  if (const auto notifier = nova::UserNotifier::shared())
    notifier->set_activation_handler(
        [](const std::string& id, const std::map<std::string, std::string>& info) { activated(id, info); });
}

}  // namespace VLMNotificationActivation

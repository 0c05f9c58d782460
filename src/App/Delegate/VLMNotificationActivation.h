// A click on a new-mail notification: the message it names is shown through the action
// manager's show_select_message (by its zguid under "message", else by the Gmail ids under
// "mail" and "mid", both non-empty), and the notification is withdrawn in every case.
#pragma once

#include "Actions/Manager/VLMActionCommand.h"

#include <functional>
#include <map>
#include <string>

namespace VLMNotificationActivation {

using Runner = std::function<void(VLMActionCommand)>;

// `run` empty: the shared action manager's run_action.
void activated(const std::string& id, const std::map<std::string, std::string>& info, const Runner& run = {});

// Makes activated the installed user notifier's click handler (nothing without a notifier).
void install();

}  // namespace VLMNotificationActivation

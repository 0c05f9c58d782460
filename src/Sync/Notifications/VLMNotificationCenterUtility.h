// New-mail notifications and the application's badge. Message building hands every new unread
// Inbox message here (install_new_mail_sink makes notify_new_message its sink); the
// notification goes out through the installed user notifier (nova::UserNotifier) on the main
// queue and sets the badge to "."; becoming active clears it.
//
// The notification: title the sender's display text (empty without a sender), body the subject
// and the snippet joined by one blank and trimmed of spaces and tabs, user information
// {"message": the message's zguid}, never a sound ("pref_notification_sound" 0 clears it
// explicitly, anything else leaves it unset). Nothing at all for a message without account or
// of an account whose push state is p_none.
#pragma once

#include "Sync/Messages/VLMNewMailSink.h"

#include <optional>
#include <string>

class VLMPreferenceData;

namespace VLMNotificationCenterUtility {

inline constexpr const char* badge_mark = ".";
inline constexpr const char* message_key = "message";
inline constexpr const char* mail_key = "mail";
inline constexpr const char* mid_key = "mid";

// Makes notify_new_message the sink of message building.
void install_new_mail_sink();
// Any thread: continues on the main queue with deliver_notification.
void notify_new_message(const VLMNewMailNotice& notice);
// Main thread. `preferences` null: the shared store.
void deliver_notification(const VLMNewMailNotice& notice, VLMPreferenceData* preferences = nullptr);
// Main thread: removes the badge (also when none is set).
void clear_badge();
// The badge as this application last set it; main thread.
std::optional<std::string> badge();

// The body of the notification of a subject and a snippet.
std::string notification_body(const std::string& subject, const std::string& snippet);

}  // namespace VLMNotificationCenterUtility

// What stands for the hidden application while it finishes its work before quitting (the
// desktop has no Dock icon that would show it): a desktop notification "Nova is finishing its
// work" whose button "Quit Now" activates the application action "app.quit-now". Posting it
// again replaces the one shown. Main thread.
#pragma once

#include <gio/gio.h>

namespace VLMFinishingNotice {

inline constexpr const char* notification_id = "nova-finishing";
inline constexpr const char* quit_now_action = "quit-now";

// Sends the notification through the application (nothing when it is not registered).
void post(GApplication* application);
// Takes it away.
void withdraw(GApplication* application);

}  // namespace VLMFinishingNotice

/*
 * Sends and withdraws one desktop notification under a fixed id, which is how withdraw finds what
 * post sent.
 */
#include "App/Quit/VLMFinishingNotice.h"

#include "Core/Config/VLMAppDisplayTitle.h"
#include "Core/Utilities/VLMLocalized.h"

#include <string>

namespace VLMFinishingNotice {

void post(GApplication* application) {
  if (!application || !g_application_get_is_registered(application)) return;
  const std::string title = app_display_title + vlm_localized(" is finishing its work");
  GNotification* notification = g_notification_new(title.c_str());
  g_notification_set_priority(notification, G_NOTIFICATION_PRIORITY_HIGH);
  // The app. prefix addresses the application's actions rather than a window's.
  const std::string action = std::string("app.") + quit_now_action;
  g_notification_add_button(notification, vlm_localized("Quit Now").c_str(), action.c_str());
  g_application_send_notification(application, notification_id, notification);
  // Sending does not take over the caller's reference, so the one from g_notification_new is
  // released here.
  g_object_unref(notification);
}

void withdraw(GApplication* application) {
  if (!application || !g_application_get_is_registered(application)) return;
  g_application_withdraw_notification(application, notification_id);
}

}  // namespace VLMFinishingNotice

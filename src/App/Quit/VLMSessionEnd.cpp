/*
 * Connects the application to the desktop session through GTK and holds at most one logout
 * inhibitor. The cookie is the whole state, zero meaning none held; watch comes first, since the
 * other calls do nothing without an application.
 */
#include "App/Quit/VLMSessionEnd.h"

#include "Core/Logging/VLMLog.h"

#include <gtkmm/application.h>

void VLMSessionEnd::watch(Gtk::Application& application, std::function<void()> query_end) {
  application_ = &application;
  application.property_register_session() = true;
  application.signal_query_end().connect([query_end = std::move(query_end)] {
    if (query_end) query_end();
  });
}

void VLMSessionEnd::inhibit() {
  if (!application_ || cookie_ != 0) return;
  // GTK returns 0 when it cannot inhibit, so the cookie stays "not held" and a later call tries
  // again.
  cookie_ = gtk_application_inhibit(application_->gobj(), nullptr, GTK_APPLICATION_INHIBIT_LOGOUT, inhibit_reason);
  log_verbose(cookie_ != 0 ? "session end inhibited" : "session end cannot be inhibited");
}

void VLMSessionEnd::uninhibit() {
  if (!application_ || cookie_ == 0) return;
  gtk_application_uninhibit(application_->gobj(), cookie_);
  cookie_ = 0;
  log_verbose("session end no longer inhibited");
}

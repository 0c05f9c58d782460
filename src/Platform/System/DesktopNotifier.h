// The desktop's notifier, over the application (a registered GApplication: Nova's
// Gtk::Application). A notification goes out as a GNotification of the application under its
// id, and GLib hands it to the desktop's notification service (GNOTIFICATION_BACKEND chooses
// which: "freedesktop" for org.freedesktop.Notifications, "gtk" for GNOME Shell's own
// interface, "portal" inside a sandbox). Its default action is "app.show-message" with the
// notification's id and user information as target, (sa{ss}); the action, which this notifier
// adds to the application, hands both to the activation handler. Title and body are plain text:
// when the org.freedesktop.Notifications server reads markup in bodies (it names "body-markup"
// among its capabilities, asked at each delivery) the body goes out escaped, so it shows as
// written. The badge is sent to docks as a launcher entry (LauncherEntry): the number of
// notifications marked since the badge was last removed, shown while there is a badge.
// Main thread only.
#pragma once

#include "Platform/System/LauncherEntry.h"
#include "Platform/System/UserNotifier.h"

#include <gio/gio.h>

#include <cstdint>
#include <memory>

namespace nova {

struct DesktopNotifierState;

class DesktopNotifier : public UserNotifier {
 public:
  static constexpr const char* show_message_action = "show-message";
  static constexpr const char* markup_capability = "body-markup";

  // Adds the action "show-message" to the application; it goes again with this notifier. Holds
  // the application weakly: once it is gone, nothing is delivered.
  explicit DesktopNotifier(GApplication* application);
  ~DesktopNotifier() override;
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Nothing while the application is not registered.
  void deliver(const UserNotification& notification) override;
  // Also a notification still waiting for the server's capabilities.
  void withdraw(const std::string& id) override;
  void set_badge(const std::optional<std::string>& label) override;
  void set_activation_handler(ActivationHandler handler) override;

  // The body as a server gets it: escaped when the server reads markup.
  static std::string body_for_server(const std::string& body, bool server_reads_markup);

 private:
  std::shared_ptr<DesktopNotifierState> state_;
  LauncherEntry launcher_;
  int64_t marks_ = 0;
};

}  // namespace nova

// The application delegate's answers from outside its windows: the application's actions, and
// the files and links Nova is opened with.
#include "Actions/Manager/VLMActionManager.h"
#include "App/Delegate/VLMAppDelegate.h"
#include "App/Delegate/VLMOpenedItems.h"

#include <giomm/simpleaction.h>
#include <gtkmm/application.h>

// The one way out for this delegate's commands: an installed action_runner takes the command
// instead of the shared action manager, never in addition to it.
void VLMAppDelegate::send_action(VLMActionCommand command) {
  if (action_runner) {
    action_runner(std::move(command));
  } else {
    VLMActionManager::shared().run_action(std::move(command));
  }
}

void VLMAppDelegate::run_app_action(vlm_action_type type) {
  VLMActionCommand command;
  command.action_type = type;
  send_action(std::move(command));
}

void VLMAppDelegate::open_paths(const std::vector<std::filesystem::path>& paths) {
  // Without this return an empty list would still open a composer with nothing attached.
  if (paths.empty()) return;
  VLMActionCommand command;
  command.action_type = vlm_action_type::compose_custom;
  command.composer_bag = VLMOpenedItems::composer_bag(paths);
  send_action(std::move(command));
}

void VLMAppDelegate::open_urls(const std::vector<std::string>& urls) {
  // When no path comes out of the links, open_paths gets an empty list and sends no command.
  open_paths(VLMOpenedItems::collect_opened_urls(urls));
}

void VLMAppDelegate::install_app_actions(Gtk::Application& application) {
  // The application keeps the action handlers, so they hold the delegate weakly; once it is gone,
  // an activation does nothing.
  std::weak_ptr<VLMAppDelegate> weak = weak_from_this();
  const std::pair<const char*, void (VLMAppDelegate::*)()> actions[] = {
      {"refresh-inboxes", &VLMAppDelegate::app_del_refresh_inboxes},
      {"compose-new-message", &VLMAppDelegate::app_del_compose_new_message},
      {"print", &VLMAppDelegate::print_nova},
      {"show-main-window", &VLMAppDelegate::show_main_window},
      {"quit", &VLMAppDelegate::terminate},
      {"quit-now", &VLMAppDelegate::quit_now},
  };
  for (const auto& [name, method] : actions) {
    // An action already registered under the name is kept, so a second call neither replaces nor
    // doubles a handler.
    if (application.lookup_action(name)) continue;
    // The method is copied by an init capture because C++17 does not let a lambda capture a
    // structured binding directly.
    application.add_action(name, [weak, method = method] {
      if (auto self = weak.lock()) ((*self).*method)();
    });
  }
  // Actions added to the application are addressed with the prefix "app.", so "quit" becomes
  // "app.quit" here.
  application.set_accel_for_action("app.quit", "<Control>q");
}

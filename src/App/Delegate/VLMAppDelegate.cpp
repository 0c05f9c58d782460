/*
 * Drives the application from launch to a working interface and keeps its windows. launch works on
 * the main thread up to the data step, which runs on a global queue; data_step_done then queues
 * the start-up operation, whose startup_completed returns to the main queue for
 * app_post_load_interface. Work that touches widgets is sent back to the main queue at each of
 * these hand-overs. Secondary windows are made on demand by factories looked up by frame key and
 * are held in one field each until they close. The delegate must be owned by a shared_ptr, because
 * these steps call shared_from_this.
 */
#include "App/Delegate/VLMAppDelegate.h"

#include "Accounts/Google/VLMGmailUtility.h"
#include "Accounts/Manager/VLMAccountManager.h"
#include "Accounts/Newsletter/TQMailChimpList.h"
#include "Accounts/Newsletter/VLMLocalInfo.h"
#include "Accounts/Newsletter/VLMNewsletterSettings.h"
#include "Accounts/SignIn/VLMOAuthWindowController.h"
#include "Accounts/SignIn/VLMSignInSettings.h"
#include "Actions/Manager/VLMActionManager.h"
#include "Actions/Manager/VLMComposerContentController.h"
#include "Actions/Window/VLMActionWindowController.h"
#include "App/Boot/VLMBoot.h"
#include "App/Delegate/VLMAppAttachmentFetcher.h"
#include "App/Delegate/VLMCrashReporter.h"
#include "App/Main/VLMMainToolBar.h"
#include "App/Quit/VLMProcessEnd.h"
#include "App/Quit/VLMSessionEnd.h"
#include "App/Main/VLMMainViewController.h"
#include "App/Main/VLMMainWindow.h"
#include "Shell/Interfaces/VLMSearchFieldProtocols.h"
#include "App/Interface/VLMInterface.h"
#include "App/Delegate/VLMMailtoActivation.h"
#include "App/Delegate/VLMNotificationActivation.h"
#include "App/Services/VLMDomainIconImages.h"
#include "App/Delegate/VLMRemoteNotificationCallbacks.h"
#include "App/LifeCycle/VLMActivationWatcher.h"
#include "App/LifeCycle/VLMAppLifeCycle.h"
#include "App/Shortcuts/VLMKeyBoardEvents.h"
#include "App/Startup/VLMReachabilityActionAdapter.h"
#include "App/Startup/VLMStartupOperation.h"
#include "Core/Concurrency/VLMRepeater.h"
#include "Contacts/Window/VLMContactWindowController.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/System/DesktopNotifier.h"
#include "Platform/System/EventsClient.h"
#include "Platform/System/LogFolder.h"
#include "Platform/System/UserDefaults.h"
#include "Preferences/Window/VLMPreferenceWindowController.h"
#include "Store/Setup/VLMStoreFile.h"
#include "Sync/Notifications/VLMNotificationCenterUtility.h"
#include "Sync/Refresh/VLMRefreshConfiguration.h"
#include "Sync/Startup/VLMSyncInstall.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Errors/VLMErrorUtility.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Toolkit/Windows/VLMWindowQueries.h"
#include "Toolkit/Windows/VLMWindowState.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Sync/Cycle/VLMAppCycleManager.h"

#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <map>

namespace {

// A non-empty environment variable wins over the stored default; an empty one counts as not set.
// With neither, the result is an empty string, which the callers here can test for.
std::string setting(const char* environment, const char* key) {
  if (const char* value = std::getenv(environment); value && *value) return value;
  return nova::UserDefaults::standard().string_for_key(key).value_or("");
}

// The sign-in settings; a value that means nothing keeps the default (and says so).
VLMSignInSettings sign_in_settings() {
  VLMSignInSettings settings;
  if (const std::string flow = setting("NOVA_SIGN_IN_FLOW", VLMAppDelegate::sign_in_flow_key); !flow.empty()) {
    // An unknown flow name gives no value, so the default flow in settings stays.
    if (auto named = VLMSignInSettings::flow_named(flow)) {
      settings.flow = *named;
    } else {
      log_warn("sign_in_flow: not automatic, embedded or browser; automatic is used");
    }
  }
  if (const std::string timeout = setting("NOVA_SIGN_IN_TIMEOUT", VLMAppDelegate::sign_in_timeout_key);
      !timeout.empty()) {
    char* end = nullptr;
    const long long seconds = std::strtoll(timeout.c_str(), &end, 10);
    // The whole text must be a positive number: "90" gives 90 seconds, while "90s" stops at the
    // "s" and "0" fails the last test, so both keep the default.
    if (end && *end == '\0' && seconds > 0) {
      settings.browser_timeout = std::chrono::seconds(seconds);
    } else {
      log_warn("sign_in_browser_timeout: not a number of seconds; 600 is used");
    }
  }
  return settings;
}

}  // namespace

// Fills process-wide settings and registries, so it needs no delegate object. launch calls it
// before it starts the data step, so the start-up operation finds everything installed.
void VLMAppDelegate::setup_services() {
  VLMLocalInfo::shared().set_my_mail_chimp_list(
      TQMailChimpList::startup_list(VLMNewsletterSettings::shared().list_identifier));
  VLMRefreshConfiguration::use_service_settings();
  VLMGmailUtility::client_id = setting("NOVA_OAUTH_CLIENT_ID", client_id_key);
  VLMGmailUtility::client_secret = setting("NOVA_OAUTH_CLIENT_SECRET", client_secret_key);
  VLMGmailUtility::oauth_scopes() = VLMGmailUtility::startup_scopes();
  VLMSignInSettings::set_shared(sign_in_settings());
  vlm_install_sync();
  vlm_install_domain_icon_images();
  // Lets the action manager reach the interface through a dispatcher set here at run time.
  VLMActionManager::shared().set_interface_dispatcher(VLMInterface::shared());
  VLMAttachmentFetcher::install(std::make_shared<VLMAppAttachmentFetcher>());
  VLMNotificationCenterUtility::install_new_mail_sink();
  // New-mail notifications and the badge go to the desktop through the running application.
  if (GApplication* application = g_application_get_default())
    nova::UserNotifier::install(std::make_shared<nova::DesktopNotifier>(application));
  VLMNotificationActivation::install();
  VLMMailtoActivation::install();
  // The actions, contacts and preferences windows cannot open before these lines:
  // open_window_controller does nothing for a key without a factory.
  install_window_factory(action_frame_key, &VLMActionWindowController::make);
  install_window_factory(contact_frame_key, &VLMContactWindowController::make);
  install_window_factory(preference_frame_key, &VLMPreferenceWindowController::make);
}

namespace {

VLMLaunchHooks& installed_launch_hooks() {
  // Created on first use, so hooks can be installed before any delegate exists.
  static VLMLaunchHooks hooks;
  return hooks;
}

}  // namespace

void VLMAppDelegate::install_launch_hooks(VLMLaunchHooks hooks) { installed_launch_hooks() = std::move(hooks); }

const VLMLaunchHooks& VLMAppDelegate::launch_hooks() { return installed_launch_hooks(); }

// The constructor and destructor are defined here because the header only forward-declares the
// types held by unique_ptr, which must be complete where they are destroyed.
VLMAppDelegate::VLMAppDelegate() = default;

// The shortcut monitor and the window state were both set up on the main window, so they go before
// it. Left to the reverse order of declaration, the window would be destroyed before
// keyboard_events.
VLMAppDelegate::~VLMAppDelegate() {
  keyboard_events.reset();
  window_state.reset();
  window.reset();
}

// A true answer means that the environment is ready and the data step is under way, not that the
// store is open; that outcome comes later through started. When the answer is false, started is
// never called.
bool VLMAppDelegate::launch(const Glib::RefPtr<Gtk::Application>& application, std::function<void(bool)> started) {
  VLMCrashReporter::start(nova::log_folder());
  // Straight to the events client: the event's name carries no version.
  nova::EventsClient::shared().send("Launch");
  app_env = VLMBoot::launch_environment();
  // Everything below relies on the configuration, preferences and appearance, so a failure stops
  // the launch before any window is made.
  if (!VLMBoot::env_step(app_env, VLMBoot::app_folder_name)) return false;
  if (application) install_app_actions(*application);
  // The menus come after install_app_actions, so the actions they refer to already exist.
  if (const auto& menu_setup = launch_hooks().menu_setup; menu_setup && application) menu_setup(*application);
  build_main_window(application);
  show_main_window();
  setup_services();
  if (const auto& prepare = launch_hooks().prepare_inbox_zero) prepare();

  // The strong reference held by the callback keeps the delegate alive until the data step has
  // reported.
  auto self = shared_from_this();
  // The interface opens this delegate's contacts window after a sender was added.
  VLMInterface::shared()->effects->app_delegate = self;
  VLMBoot::start_async(std::string(vlm_store_boot_name),
                       [self, started](bool opened, const std::optional<std::string>& failure) {
                         // Runs on the global queue's thread, which is why data_step_done sends
                         // its visible work to the main queue.
                         self->data_step_done(opened, failure, started);
                       });
  return true;
}

// Puts the window together before it is shown: toolbar and content first, then the saved geometry,
// then the links from the search field to the panes.
void VLMAppDelegate::build_main_window(const Glib::RefPtr<Gtk::Application>& application) {
  window = std::make_unique<VLMMainWindow>(application);
  // The fallback of the focus lookups while no window of Nova is active.
  VLMWindowQueries::set_main_window(window.get());
  window->set_toolbar(VLMMainToolBar::make(*window));
  main_controller = std::make_shared<VLMMainViewController>();
  window->set_content_view_controller(main_controller);
  window->set_frame(VLMWindowState::frame_for(VLMMainWindow::frame_key, VLMMainWindow::default_size));
  // The maximised state is stored apart from the frame and applied after it.
  if (VLMWindowState::stored_maximized(VLMMainWindow::frame_key)) window->maximize();
  window_state = std::make_unique<VLMWindowState>(*window, VLMMainWindow::frame_key);
  // Tracking begins once the stored geometry has been applied, as starting from here it follows
  // the window and not the restoring.
  window_state->start();
  auto& listeners = window->toolbar()->search_field_controller()->search_field_multi_delegatex;
  for (const auto& pane : {main_controller->message_view_controller, main_controller->detail_view_controller}) {
    // A pane that does not implement the search protocol is skipped, so the cast decides who hears
    // the search field.
    if (auto listener = std::dynamic_pointer_cast<VLMSearchFieldViewControllerProtocol>(pane)) listeners.add(listener);
  }
}

void VLMAppDelegate::show_main_window() {
  // No way back from terminating: the notification stands for the hidden windows.
  if (remind_finishing()) return;
  // The main window is presented only when no window is visible; if just a composer is open, the
  // main window is left as it is.
  if (window && VLMWindowQueries::visible_windows().empty()) {
    window->unset_focus();
    window->present();
  }
  // This loop does not depend on the test above: visible composers come forward even when the main
  // window was left alone.
  for (Gtk::Window* composer : VLMWindowQueries::visible_composer_windows<VLMComposerContentController>()) {
    composer->unset_focus();
    composer->present();
  }
}

void VLMAppDelegate::did_become_active() {
  log_verbose("applicationDidBecomeActive");
  show_main_window();
  // An installed target replaces the default badge clearing; the same pattern serves the other
  // post-load targets.
  if (post_load_targets.clear_badge) {
    post_load_targets.clear_badge();
  } else {
    VLMNotificationCenterUtility::clear_badge();
  }
  nova::NotificationCenter::default_center().post(nova::application_did_become_active_notification);
}

void VLMAppDelegate::did_resign_active() {
  log_verbose("applicationDidResignActive");
  // Listeners hear of the resignation before the clean-up of messages is asked for.
  nova::NotificationCenter::default_center().post(nova::application_will_resign_active_notification);
  // The clean-up reports later through this completion; it captures nothing, so it does not tie up
  // the delegate, and a success is silent.
  auto completion = [](std::optional<VLMError> error) {
    if (error) log_error("clean_messages " + error->localized_description());
  };
  if (post_load_targets.clean_messages) {
    post_load_targets.clean_messages(completion);
  } else {
    VLMAppCycleManager::shared()->clean_messages(completion);
  }
}

void VLMAppDelegate::application_activated() {
  if (remind_finishing()) return;
  // Before the post-load step there is no watcher, so the activation is handled directly.
  // Afterwards it goes through the watcher, which calls did_become_active through its callback.
  if (activation_watcher) {
    activation_watcher->application_activated();
  } else {
    did_become_active();
  }
}

void VLMAppDelegate::watch_activation(Gtk::Application& application) {
  // The delegate owns the watcher, so strong references in the callbacks would form a cycle and
  // neither object would be freed.
  std::weak_ptr<VLMAppDelegate> weak = weak_from_this();
  activation_watcher = VLMActivationWatcher::make({
      .did_become_active = [weak] { if (auto self = weak.lock()) self->did_become_active(); },
      .did_resign_active = [weak] { if (auto self = weak.lock()) self->did_resign_active(); },
  });
  activation_watcher->watch(application);
}

// Turns the outcome of the data step into either an error on screen or the start-up operation. It
// may be called off the main thread: nothing here touches a widget directly.
void VLMAppDelegate::data_step_done(bool opened, const std::optional<std::string>& failure,
                                    std::function<void(bool)> started) {
  auto self = shared_from_this();
  if (!opened) {
    // The window stays; the store's error is shown once over it, and nothing else starts.
    const VLMError error = VLMError::foreign("store", 1, "The mail store could not be opened: " +
                                                             failure.value_or(std::string("unknown error")));
    // The error and the started callback are captured by value because this function returns
    // before the block runs.
    nova::DispatchQueue::main()->async([self, error, started] {
      VLMErrorUtility::present_error(error, nullptr, self->window.get());
      if (started) started(false);
    });
    return;
  }
  // The operation is fully set up before it is queued, since it may begin as soon as it is added.
  auto startup = std::make_shared<VLMStartupOperation>();
  startup->xaccount_protocol = VLMAccountManager::shared();
  startup->add_account_controller = VLMAddAccountCreateViewController::shared();
  startup->startup_delegate = self;
  // The block does not look at the operation's outcome: started(true) says that it has ended,
  // while errors arrive separately through startup_failed. The inner hop makes started run on the
  // main queue.
  startup->set_complete_block([started](VLMBaseOperation&) {
    nova::DispatchQueue::main()->async([started] {
      if (started) started(true);
    });
  });
  startup_queue.add_operation(startup);
}

void VLMAppDelegate::startup_completed() {
  auto self = shared_from_this();
  // The strong reference keeps the delegate alive until the main queue gets to the block.
  nova::DispatchQueue::main()->async([self] { self->app_post_load_interface(); });
}

void VLMAppDelegate::startup_failed(const VLMError& error) {
  auto self = shared_from_this();
  // The error is copied into the block because the reference may no longer be valid when it runs.
  nova::DispatchQueue::main()->async(
      [self, error] { VLMErrorUtility::present_error(error, nullptr, self->window.get()); });
}

// Connects the finished start-up to the interface. The order matters: the panes are started and
// the action manager is equipped before anything that can deliver outside events, such as
// reachability or activation, is switched on.
void VLMAppDelegate::app_post_load_interface() {
  log_verbose("app_post_load_interface");
  if (!main_controller) {
    log_error("Nil my_main_controller");
    return;
  }
  // The panes follow the store from here: the sidebar lists the accounts' folders, the list the
  // selected folder's threads.
  main_controller->start();
  VLMActionManager& actions = VLMActionManager::shared();
  if (window) actions.set_undo_manager(window->undo_manager());
  // The same monitor serves the action manager here, start_reachability below and the life cycle's
  // listener, so an installed target replaces it in all three.
  VLMReachability& reachability = life_cycle_reachability();
  actions.set_reachability(VLMReachabilityActionAdapter::make(reachability));
  // Comes after the undo manager and the reachability adapter are set, so actions taken up again
  // find both in place.
  actions.reset_pending_actions();
  if (window) {
    keyboard_events = std::make_unique<VLMKeyBoardEvents>();
    keyboard_events->start_monitor(shared_from_this(), *window, main_controller);
  }
  // Set before the monitors start, so a callback from them already sees the interface as loaded.
  interface_loaded = true;
  start_reachability(&reachability);
  VLMAppLifeCycle& life_cycle = post_load_targets.life_cycle ? *post_load_targets.life_cycle : VLMAppLifeCycle::shared();
  life_cycle.start();
  life_cycle.life_cycle_multi_delegatex.add(shared_from_this());
  // A window built without an application has nothing to watch, so activation is then followed
  // only through application_activated.
  if (window && window->get_application()) watch_activation(*window->get_application());
  // The returned object is kept in a member so that the callbacks live as long as the delegate.
  remote_notifications = post_load_targets.register_remote ? post_load_targets.register_remote()
                                                           : VLMRemoteNotificationCallbacks::register_at_startup();
}

// Falls back to the process-wide monitor when no target is set. The reference is not owned, so an
// installed target must outlive the delegate's use of it.
VLMReachability& VLMAppDelegate::life_cycle_reachability() {
  return post_load_targets.reachability ? *post_load_targets.reachability : VLMReachability::shared();
}

void VLMAppDelegate::app_del_refresh_inboxes() { run_app_action(vlm_action_type::refresh_inbox_action); }

void VLMAppDelegate::start_reachability(VLMReachability* reachability) {
  VLMReachability& monitor = reachability ? *reachability : VLMReachability::shared();
  // The listener is added before listening starts, so the first report cannot be missed.
  monitor.multi_delegate.add(shared_from_this());
  monitor.start_listening();
}

namespace {

std::map<std::string, VLMAppDelegate::WindowFactory>& window_factories() {
  // Created on first use, which lets a factory be installed at any point of the program's start.
  static std::map<std::string, VLMAppDelegate::WindowFactory> factories;
  return factories;
}

}  // namespace

void VLMAppDelegate::install_window_factory(const std::string& frame_key, WindowFactory factory) {
  if (factory) {
    // A second factory for the same key replaces the first; controllers that are already open are
    // not affected.
    window_factories()[frame_key] = std::move(factory);
  } else {
    window_factories().erase(frame_key);
  }
}

// Returns the address of the field rather than its value so that the caller can store into it. A
// key that belongs to none of the three windows gives null and is ignored by the caller.
std::shared_ptr<VLMGenericWindowController>* VLMAppDelegate::field_for_key(const std::string& frame_key) {
  if (frame_key == preference_frame_key) return &my_preference_controller;
  if (frame_key == contact_frame_key) return &my_contact_controller;
  if (frame_key == action_frame_key) return &my_action_controller;
  return nullptr;
}

void VLMAppDelegate::window_controller_opened(const std::shared_ptr<VLMGenericWindowController>& controller) {
  if (!controller) return;
  // The sign-in window is recognised by its type and tested first; the others are told apart by
  // their frame name.
  if (std::dynamic_pointer_cast<VLMOAuthWindowController>(controller)) {
    my_add_account_controller = controller;
  } else if (auto* field = field_for_key(controller->frame_name())) {
    *field = controller;
  }
}

void VLMAppDelegate::window_controller_closed(const std::shared_ptr<VLMGenericWindowController>& controller) {
  if (!controller) return;
  for (auto* field : {&my_add_account_controller, &my_preference_controller, &my_contact_controller,
                      &my_action_controller}) {
    // Compares the controllers themselves, not their keys: if a field already holds a newer
    // controller, the closing of an older one leaves it alone. Clearing the field lets the next
    // request build a new window.
    if (*field == controller) field->reset();
  }
}

// Keeps to one window per field: a filled field means that the window exists and only needs to
// come forward. The field must be the one that belongs to the frame key, or closing and reopening
// would act on different fields.
void VLMAppDelegate::open_window_controller(std::shared_ptr<VLMGenericWindowController>& field,
                                            const std::string& frame_key) {
  if (field) {
    // This local window hides the member of the same name, which is the main window.
    if (Gtk::Window* window = field->window()) window->present();
    return;
  }
  auto factory = window_factories().find(frame_key);
  if (factory == window_factories().end()) return;
  auto controller = factory->second(shared_from_this(), frame_key);
  if (!controller) return;
  // Stored before it is shown, so a request that arrives while the window opens finds this
  // controller instead of making a second one.
  field = controller;
  controller->show_window();
}

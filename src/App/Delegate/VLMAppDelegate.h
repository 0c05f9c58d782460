// The application delegate: the launch (the crash reporter, the environment step, the menus,
// the main window, the service settings, the data step and the start-up operation on its serial
// queue), and the keeper of the main window and of the secondary windows: one preferences, one
// contacts, one actions and one sign-in window at most, each controller kept while its window
// is open. The preferences window is made by a factory its library installs.
#pragma once

#include "Actions/Manager/VLMActionCommand.h"
#include "App/LifeCycle/VLMAppLifeCycleProtocol.h"
#include "App/Shortcuts/VLMKeyBoardEventsProtocol.h"
#include "App/Startup/VLMStartupOperationProtocol.h"
#include "Core/Config/VLMEnvironment.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Toolkit/Windows/VLMWindowProtocols.h"

#include <glibmm/refptr.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Application;
class Window;
}
class VLMActionManager;
class VLMActivationWatcher;
class VLMAppLifeCycle;
class VLMComposerContentController;
class VLMProcessEnd;
class VLMRepeater;
class VLMSessionEnd;
namespace nova {
class Clock;
}
class VLMGenericWindowController;
class VLMKeyBoardEvents;
class VLMMainViewController;
class VLMMainWindow;
class VLMRemoteNotificationCallbacks;
class VLMWindowState;

// The launch's steps that other parts of the program fill; the executable installs them. Each
// left empty is skipped.
struct VLMLaunchHooks {
  // The application menus on the application (its menu bar model and actions).
  std::function<void(Gtk::Application&)> menu_setup;
  // The empty-inbox pictures: their index loaded and their cache folder made.
  std::function<void()> prepare_inbox_zero;
};

class VLMAppDelegate : public VLMManageWindowControllerProtocol,
                       public VLMReachabilityProtocol,
                       public VLMStartupOperationProtocol,
                       public VLMKeyBoardEventsProtocol,
                       public VLMAppLifeCycleProtocol,
                       public std::enable_shared_from_this<VLMAppDelegate> {
 public:
  // The OAuth client settings (user-defaults keys, overridden by the environment variables
  // NOVA_OAUTH_CLIENT_ID and NOVA_OAUTH_CLIENT_SECRET), the start-up scopes, the mailing list
  // of the newsletter sign-up, the refresh limits (VLMRefreshConfiguration), what the sync
  // installs (the add-account folder listing), the desktop notifier over the default
  // application and the factories of the actions and contacts windows.
  static void setup_services();

  static void install_launch_hooks(VLMLaunchHooks hooks);
  static const VLMLaunchHooks& launch_hooks();

  // The launch, on the main thread, in this order: the crash reporter; the event "Launch"; the
  // environment step with the build's environment and "NovaOSX7" (on failure nothing more
  // happens and the answer is false: the caller ends with status 1); the menus; the main window
  // (toolbar, content, saved size, the list and the viewer as search listeners), shown; the
  // service settings; the empty-inbox pictures; the data step, then the start-up operation.
  // `started` runs on the main queue when the store could not be opened (false; its error has
  // been shown once, over the main window) or once the start-up operation has finished (true).
  bool launch(const Glib::RefPtr<Gtk::Application>& application, std::function<void(bool)> started = {});

  // Makes the main window with its toolbar and content, its size from "main_window" (800 x 600
  // without one), kept there from now on. Part of launch.
  void build_main_window(const Glib::RefPtr<Gtk::Application>& application);
  // Brings the windows forward: the main window shown again and focused when no window of Nova
  // is visible (left as it is otherwise), then every visible composer window in order (the last
  // one ends up active).
  void show_main_window();
  // The application became active: "applicationDidBecomeActive", the windows forward, the badge
  // cleared; posted as application_did_become_active_notification.
  void did_become_active();
  // The application resigned: "applicationDidResignActive" and the clean-up of folderless
  // messages ("clean_messages " + its error); posted as
  // application_will_resign_active_notification.
  void did_resign_active();
  // Follows the activation of the application's windows (VLMActivationWatcher; the post-load
  // step starts it).
  void watch_activation(Gtk::Application& application);
  // The application was activated (a second launch, the desktop): active now.
  void application_activated();

  // The data step's outcome: the start-up operation, or the store's error shown once.
  void data_step_done(bool opened, const std::optional<std::string>& failure, std::function<void(bool)> started);

  // The minimal start-up is done (any thread): app_post_load_interface is scheduled on the main
  // queue.
  void startup_completed() override;
  // The minimal start-up stopped on a missing folder: its error is shown once, on the main queue.
  void startup_failed(const VLMError& error) override;

  // What the interface's wiring uses; each absent one is the process-wide one.
  struct PostLoadTargets {
    VLMReachability* reachability = nullptr;
    VLMAppLifeCycle* life_cycle = nullptr;
    // Registers for remote notifications (badge, sound, alert); absent: the platform's service.
    std::function<std::shared_ptr<VLMRemoteNotificationCallbacks>()> register_remote;
    // The clean-up of folderless messages; absent: the shared cycle's clean_messages.
    std::function<void(std::function<void(std::optional<VLMError>)>)> clean_messages;
    // Clears the desktop's badge; absent: the notification utility's clear_badge.
    std::function<void()> clear_badge;
  };
  PostLoadTargets post_load_targets;

  // The interface's wiring, main thread, in order: the log line "app_post_load_interface"; without
  // a main controller the error "Nil my_main_controller" and nothing more; the main view
  // started; the main window's undo manager to the action manager, with the reachability monitor
  // and the reset of unfinished actions (at most 100; its end starts the retry timer); the
  // single-key shortcut monitor on the main window; interface_loaded; reachability started;
  // the life cycle started with this delegate as its listener; the remote-notification
  // registration.
  void app_post_load_interface();
  bool interface_loaded = false;
  std::unique_ptr<VLMKeyBoardEvents> keyboard_events;
  std::shared_ptr<VLMActivationWatcher> activation_watcher;

  // ---- Actions from outside the windows (the desktop entry's actions, files, links) ----
  // Runs the action manager's command of that type with nothing else set.
  void run_app_action(vlm_action_type type);
  // "Compose New Message" and the print entry.
  void app_del_compose_new_message() { run_app_action(vlm_action_type::compose); }
  void print_nova() { run_app_action(vlm_action_type::print); }
  // A new message with the files as attachments (compose_custom); nothing for no file.
  void open_paths(const std::vector<std::filesystem::path>& paths);
  // The links opened with Nova: the file links become one new message (VLMOpenedItems).
  void open_urls(const std::vector<std::string>& urls);
  // The application's actions app.refresh-inboxes, app.compose-new-message, app.print,
  // app.show-main-window, app.quit (Ctrl+Q; the quit request) and app.quit-now (the "finishing"
  // notification's button), for the menus, the desktop entry's actions and the notification.
  void install_app_actions(Gtk::Application& application);
  // Where the commands go; absent: the shared action manager's run_action.
  std::function<void(VLMActionCommand)> action_runner;
  void send_action(VLMActionCommand command);

  // ---- Quitting (VLMAppQuit.cpp) ----
  // Every quit request goes through the termination reply, asked asynchronously (the alerts
  // answer later): terminate_now ends the process, terminate_cancel leaves everything as it was.
  enum class terminate_reply { terminate_now, terminate_cancel };
  using TerminateReply = std::function<void(terminate_reply)>;

  // What the quit sequence uses; each absent one is the process-wide one.
  struct QuitTargets {
    VLMActionManager* actions = nullptr;
    // The clock of the quit poll (absent: the system's).
    std::shared_ptr<nova::Clock> clock;
    // Ends the process once the store is closed (absent: the application quits).
    std::function<void()> exit;
    // Shows the "finishing its work" notification (absent: VLMFinishingNotice on the default
    // application).
    std::function<void()> post_finishing_notice;
  };
  QuitTargets quit_targets;

  // The termination reply: at once when terminating; otherwise the three checks in order, each
  // asking its alert when it finds something. A request while an earlier one still waits for
  // its answer gets that answer. Main thread.
  void application_should_terminate(TerminateReply reply);
  // A quit request (the menu's Quit, Ctrl+Q, the poll): the reply, then the end when granted.
  void terminate();
  // The checks; `next` gets true when the quit must be cancelled (an alert was answered so).
  void check_editing_drafts(std::function<void(bool)> next);
  void check_sending_messages(std::function<void(bool)> next);
  void check_pending_operations(std::function<void(bool)> next);
  // Terminating from now on: every window hidden, the action manager terminating (its retries
  // paused), the poll started, the notification shown. Nothing when already terminating.
  void complete_and_quit();
  // Each second while terminating: terminate once ready_to_quit.
  void close_timer_tick();
  // Nothing sent, no batch running, no composer visible and no composer save pending.
  bool ready_to_quit();
  // The reachability monitor stopped ("applicationWillTerminate").
  void application_will_terminate();
  // The "Quit" path without questions (a signal, the notification's "Quit Now"): terminating and
  // dirty_close set, the windows hidden, every visible composer closed with force_closing (each
  // saves its draft), then the end. `reason` is logged.
  void quit_without_questions(const std::string& reason);
  // The notification's "Quit Now".
  void quit_now();
  // The session manager's query-end: the logout inhibitor held while the reply is asked and,
  // once "Complete and Quit" has been chosen, until the end.
  void session_query_end();
  // Registers with the session manager, for session_query_end (before the application is
  // registered).
  void watch_session_end(Gtk::Application& application);
  // SIGTERM, SIGINT and SIGHUP take quit_without_questions.
  void watch_termination_signals();
  // The notification again when terminating (instead of any window); false otherwise.
  bool remind_finishing();

  // The quit poll: a 1-second repeater on the main queue, made (and started) on first use.
  std::shared_ptr<VLMRepeater> app_close_timer;
  std::shared_ptr<VLMProcessEnd> process_end;
  std::unique_ptr<VLMSessionEnd> session_end;

  // The life cycle's listener: the monitor started and stopped by sleep and wake.
  VLMReachability& life_cycle_reachability() override;
  // "Get New Mail": the refresh action on every inbox.
  void app_del_refresh_inboxes() override;

  // Adds this delegate to the reachability monitor's listeners, then starts its listening
  // (the post-load step; `reachability` null: the process's monitor).
  void start_reachability(VLMReachability* reachability = nullptr);
  // The delegate does nothing with the news.
  void reachability_changed(bool) override {}

  // A window controller made with the given owner and frame key, its window not shown.
  using WindowFactory = std::function<std::shared_ptr<VLMGenericWindowController>(
      const std::shared_ptr<VLMManageWindowControllerProtocol>& owner, const std::string& frame_key)>;
  // Installs (empty: removes) the factory of the window kept under the frame key
  // (preference_frame_key, contact_frame_key, action_frame_key).
  static void install_window_factory(const std::string& frame_key, WindowFactory factory);

  // The window controllers made with one of those keys go into its field, the sign-in window's
  // into my_add_account_controller; a closed one leaves its field.
  void window_controller_opened(const std::shared_ptr<VLMGenericWindowController>& controller) override;
  void window_controller_closed(const std::shared_ptr<VLMGenericWindowController>& controller) override;

  // Brings the kept controller's window to the front; without one, makes a controller with the
  // factory (this delegate as owner, the key as frame key), keeps it in the field and shows it.
  // Without a factory nothing happens.
  void open_window_controller(std::shared_ptr<VLMGenericWindowController>& field, const std::string& frame_key);
  // The "Contacts" window of the stored contacts (its factory installed with the services).
  void open_contacts_window() { open_window_controller(my_contact_controller, contact_frame_key); }
  void preference_out() { open_window_controller(my_preference_controller, preference_frame_key); }
  // The "Actions" window of the stored action records (its factory installed with the services).
  void open_actions_window() { open_window_controller(my_action_controller, action_frame_key); }

  VLMEnvironment app_env = VLMEnvironment::pub;
  std::unique_ptr<VLMMainWindow> window;
  std::shared_ptr<VLMMainViewController> main_controller;
  std::unique_ptr<VLMWindowState> window_state;
  std::shared_ptr<VLMGenericWindowController> my_add_account_controller;
  std::shared_ptr<VLMGenericWindowController> my_preference_controller;
  std::shared_ptr<VLMGenericWindowController> my_contact_controller;
  std::shared_ptr<VLMGenericWindowController> my_action_controller;
  nova::OperationQueue startup_queue{"startup", 1};
  // The remote-notification callbacks, registered once the start-up has ended.
  std::shared_ptr<VLMRemoteNotificationCallbacks> remote_notifications;

  VLMAppDelegate();
  ~VLMAppDelegate() override;

  static constexpr const char* preference_frame_key = "preference_framex";
  static constexpr const char* contact_frame_key = "contact_framex";
  static constexpr const char* action_frame_key = "action_framex";

  static constexpr const char* client_id_key = "google_oauth_client_id";
  static constexpr const char* client_secret_key = "google_oauth_client_secret";
  // "automatic" (the default), "embedded" or "browser"; NOVA_SIGN_IN_FLOW overrides it.
  static constexpr const char* sign_in_flow_key = "sign_in_flow";
  // Seconds the browser sign-in waits (10 minutes unless set); NOVA_SIGN_IN_TIMEOUT overrides it.
  static constexpr const char* sign_in_timeout_key = "sign_in_browser_timeout";

 private:
  VLMActionManager& quit_actions();
  VLMAppLifeCycle& quit_life_cycle();
  // The end of the process, after the stop of the reachability monitor.
  void end_process();
  // Closes every visible composer with force_closing set.
  void force_close_composers();
  void hide_windows();
  void post_finishing_notice();
  // The answer of the request that waits.
  void answer_termination(terminate_reply reply);
  std::vector<TerminateReply> waiting_replies_;

  // The field that keeps the controllers made with the frame key, or null.
  std::shared_ptr<VLMGenericWindowController>* field_for_key(const std::string& frame_key);
};

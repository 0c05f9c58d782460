// The one object that turns user actions into menus: it completes the application's menu bar
// (four entries in the Window menu and a "Messages" menu of its own), rebuilds the Messages
// menu from the selected threads and the frontmost composer, builds the context menu of the
// message list's rows, the viewer's per-message entries and the folder submenus of the label,
// move-to and go-to commands, and runs what their entries ask for.
//
// An action entry names an action of the application ("app.") and carries as target the action
// type's text and the ids (zguids) of the threads or the message it acts on (type "(sas)", see
// VLMActionUtility::menu_items); its action's enabled state is the entry's. Entries of the
// Messages menu name "app.messages-menu" (thread commands, enabled while no composer is in
// front) or one of the four composer actions (enabled by the composer's state); the context
// menu's "app.thread-menu" and the viewer's "app.message-menu" are always enabled. A folder entry
// names an action of its own whose Boolean state is its check mark; those actions leave the
// application with their menu.
//
// The keys of the Messages menu's entries that carry Control or Alt are the application's
// accelerators of those entries (set again with every build). The others (plain keys such as
// BackSpace, and Control+BackSpace) would take those keys from every text field: they are the
// menu's keys instead, which the main view's key monitor hands to activate_menu_key while the
// focus is outside any text.
//
// The other windows (composers, preferences, contacts, actions, and the windows shown on their
// own) are not the application's (they do not keep it running, nor become its active window),
// so GTK gives them none of its accelerators: the menu hands a key pressed in such a window
// (one of a window controller's, while it is not modal) that is an accelerator of one of the
// application's actions to that action itself (nova::ui::activate_application_accel), the
// Messages menu first built for that window. Sheets, dialogs and modal windows keep their keys.
//
// GTK's menu bar tells nothing before a menu opens, so the Messages menu is built again whenever
// the selected threads, the active window, a window's activity, visibility or focus change. No menu keeps entries
// between builds: every menu is made anew from the store when it is asked for.
//
// Log lines: "mac_thread_label_action ", "mac_thread_move_to_action ",
// "mac_message_label_action ", "mac_message_move_to_action " + the error of a failed folder
// action; "send_logs " + the error of a logs folder that cannot be listed (all errors).
//
// Main thread only; the menus read the store in a transaction of their own (or the caller's).
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Actions/Manager/VLMActionCommand.h"
#include "Actions/Manager/VLMComposerContentController.h"
#include "Actions/Menus/VLMActionMenus.h"
#include "Shell/Interfaces/VLMInterfaceMenuSource.h"
#include "Shell/Menus/VLMFolderMenuImage.h"
#include "Shell/Menus/VLMMenuActionMap.h"
#include "Shell/Menus/VLMMenuFolderInfo.h"
#include "Shell/Menus/VLMMenuSections.h"

#include <giomm/menu.h>
#include <gtk/gtk.h>
#include <glibmm/refptr.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Application;
class Window;
}
namespace nova {
class UserDefaults;
}
class VLMLogger;

class VLMAppMenu : public VLMInterfaceMenuSource,
                   public VLMAccountManagerEventProtocol,
                   public std::enable_shared_from_this<VLMAppMenu> {
 public:
  // The one instance of the application (created on first use, never released).
  static const std::shared_ptr<VLMAppMenu>& shared();
  VLMAppMenu();
  ~VLMAppMenu() override;

  // ---- What it works with; the process-wide parts unless replaced (tests) ----
  // The selection (null: VLMAccountManager::shared()).
  std::shared_ptr<VLMAccountManager> account_manager;
  // The composer the user is working in (default: the first composer content controller up
  // from the focus of the active window, else of the main window).
  std::function<std::shared_ptr<VLMComposerContentController>()> frontmost_composer;
  // VLMActionManager::run_action and VLMActionManager::run of the shared manager by default.
  std::function<void(VLMActionCommand)> run_action;
  std::function<void(std::shared_ptr<VLMRunActionInfo>)> run;
  // The application delegate's openers of the contacts and actions windows (none: nothing).
  std::function<void()> open_contacts;
  std::function<void()> open_actions;
  // The delegate's opener of the preferences window, and of the support page in a window of
  // its own; "Support" is listed only with an opener and while `support_configured` says so
  // (none: nothing, and no entry).
  std::function<void()> open_preferences;
  std::function<void()> open_support;
  std::function<bool()> support_configured;
  // Shows a folder in the file manager (default nova::ui::reveal_file).
  std::function<void(const std::filesystem::path&)> reveal_file;
  // The folder icons of the submenus' entries (default: the application's images).
  VLMFolderIconSource folder_icons;
  // Where the support address is read (null: the standard user defaults).
  nova::UserDefaults* defaults = nullptr;

  // ---- Set-up ----
  // The launch's one call: lays out the application's menu bar (VLMMenuBar) and completes it
  // as below, with the delegate's openers of the contacts and actions windows, and makes this
  // object the folder-menu builder of the interface dispatcher. Run once, before the main
  // window gets its content. (`Delegate` is the application delegate; a template so that this
  // library does not link the delegate's.)
  template <class Delegate, class Interface>
  static void setup(const Glib::RefPtr<Gtk::Application>& application, const std::shared_ptr<Delegate>& delegate,
                    Interface& interface);
  // Sets the menu bar of the application up, registers the menu actions and the accelerators
  // in it and watches its windows' activation and focus.
  void setup(const Glib::RefPtr<Gtk::Application>& application);
  // The menu-bar part: keeps the menu and the actions; adds "Contacts", "Actions", a section
  // break, "Show Data", "Send Logs" and a section break at indexes 3 to 8 of the submenu at
  // index 4 (when that item has a submenu), then inserts "Messages" at index 4. Nothing without
  // a menu.
  void setup(const Glib::RefPtr<Gio::Menu>& menu, VLMMenuActionMap actions);

  Glib::RefPtr<Gio::Menu> main_menu;
  // The "Messages" menu (made on first read).
  const Glib::RefPtr<Gio::Menu>& messages_menu();
  // Builds the Messages menu anew for the selected threads and the frontmost composer now.
  void menu_needs_update();
  // The same, once, when the main loop is next idle (the triggers of the rebuild call it).
  void schedule_update();
  // Runs the Messages menu's entry whose key (one of the menu's keys, see above) is the key
  // value with the GDK modifiers (Shift, Control, Alt, Super; others are ignored), when its
  // action is enabled. True when it ran.
  bool activate_menu_key(unsigned keyval, unsigned gdk_modifiers);

  // ---- Builders ----
  // The entries of the infos for the threads, in order; in the menu-bar form with the composer
  // rules (and the enabled states of the Messages menu's actions set for them).
  VLMMenuItems build_menu_items(const std::vector<VLMThread>& threads, const VLMActionMenuList& infos, bool menu_bar);
  // The context menu of the list rows' threads (rows without a thread are skipped).
  Glib::RefPtr<Gio::Menu> threads_of_thread_sorts(const std::vector<VLMThreadSort>& rows);
  // The viewer's entries of the message (no enabling rule); the viewer places them.
  VLMMenuItems message_menu_items(const VLMMessage& message, const VLMActionMenuList& infos);

  // ---- Folder submenus ----
  Menu go_to_menu(const std::vector<VLMThread>& threads) override;
  Menu thread_label_menu(const std::vector<VLMThread>& threads,
                         const std::shared_ptr<const VLMActionUIInfo>& look) override;
  Menu thread_move_menu(const std::vector<VLMThread>& threads,
                        const std::shared_ptr<const VLMActionUIInfo>& look) override;
  Glib::RefPtr<Gio::Menu> message_label_menu(const VLMMessage& message,
                                             const std::shared_ptr<const VLMActionUIInfo>& look);
  Glib::RefPtr<Gio::Menu> message_move_menu(const VLMMessage& message,
                                            const std::shared_ptr<const VLMActionUIInfo>& look);

  // ---- What entries run ----
  // Thread, message and composer entries, given their target; a target of another kind does
  // nothing.
  void mac_thread_menu_action(const Glib::VariantBase& target);
  void mac_message_menu_action(const Glib::VariantBase& target);
  void mac_composer_menu_action(const Glib::VariantBase& target, const std::shared_ptr<VLMComposerContentController>& composer);
  // Folder entries.
  void mac_thread_label_action(const VLMMenuFolderInfoObject& object);
  void mac_thread_move_to_action(const VLMMenuFolderInfoObject& object);
  void mac_thread_go_to_action(const VLMMenuFolderInfoObject& object);
  void mac_message_label_action(const VLMMenuFolderInfoObject& object);
  void mac_message_move_to_action(const VLMMenuFolderInfoObject& object);
  void show_contacts();
  void show_preferences();
  void show_support();
  // "About Nova", over the active window.
  void show_about();
  void show_actions();
  // Shows the application's data folder in the file manager (nothing while it is unknown).
  void show_data_folder();
  // A new message to support with the log files attached (compose_log_message of the shared
  // logger).
  void send_logs();
  // Nothing without the logger's file logger; else as below for its folder.
  void compose_log_message(const VLMLogger& logger);
  // Opens a composer ("action_compose_custom") to "Support" at the support address, the
  // subject "Nova <os> [<short version> - <version>]" and the folder's regular files attached
  // in listing order; a folder that cannot be listed logs "send_logs " + the error instead.
  void compose_log_message(const std::filesystem::path& logs_folder);

  // The support address (the setting support_address_key, else default_support_address).
  std::string support_address() const;
  static constexpr const char* support_address_key = "support_address";
  static constexpr const char* default_support_address = "support@novamail.org";

  // The selection changed: the Messages menu is built again.
  void account_manager_did_change(const VLMAccountRef& account, const VLMFolderRef& folder,
                                  const VLMThreadRefs& threads, account_manager_change kind, bool reveal) override;

  // ---- Action names (in the map given to setup) ----
  static constexpr const char* thread_menu_action = "thread-menu";
  static constexpr const char* message_menu_action = "message-menu";
  static constexpr const char* messages_menu_action = "messages-menu";
  // The composer action of a send command of the Messages menu; empty for other types.
  static std::string composer_action(vlm_action_type type);
  const VLMMenuActionMap& actions() const { return actions_; }

 private:
  VLMAccountManager& manager();
  void register_actions();
  // The threads and messages the ids name, in order (those no longer stored are left out).
  VLMRunActionInfo::Refs<VLMThread> threads_of(const std::vector<std::string>& ids);
  VLMRunActionInfo::Refs<VLMMessage> messages_of(const std::vector<std::string>& ids);
  VLMMenuFolderInfo folder_info(folder_menu_type type, std::shared_ptr<const VLMActionUIInfo> look,
                                void (VLMAppMenu::*handler)(const VLMMenuFolderInfoObject&));
  // The folder a label or move entry acts in: the selected folder, or for a selection in the
  // unified account the folder of the same type of the chosen folder's account; none when
  // there is no such folder.
  VLMShadowRef<VLMFolder> current_folder_for(const VLMShadowRef<VLMFolder>& chosen);
  // Runs the folder request, its failure logged under the handler's name.
  // The request of a folder entry's handler: its action in the folder the selection is shown
  // in (for the unified account, that folder's counterpart in the chosen folder's account);
  // null without an action, a chosen folder or such a folder.
  std::shared_ptr<VLMRunActionInfo> folder_request(const VLMMenuFolderInfoObject& object);
  void run_folder_request(const std::shared_ptr<VLMRunActionInfo>& request, const std::string& handler_name);
  void set_accelerators(const Glib::RefPtr<Gio::Menu>& menu);
  // Every window, as it is made: the Messages menu is built again whenever the window's focus
  // moves, the window becomes active or inactive, is shown or hidden, or goes, and a window the
  // application does not hold that the menu applies to takes the application's accelerators.
  void watch_toplevels();
  static void toplevels_changed(GListModel* toplevels, guint position, guint removed, guint added, gpointer weak);
  static void forget_menu(gpointer weak, GClosure* closure);
  void watch_window(GtkWindow* window);
  // A key pressed in the window: true when it was an accelerator of the application that ran.
  bool window_key(GtkWindow* window, GdkEvent* event);
  static bool takes_application_keys(Gtk::Window* window);

  VLMMenuActionMap actions_;
  Glib::RefPtr<Gio::Menu> messages_menu_;
  Glib::RefPtr<Gtk::Application> application_;
  // The composer of the Messages menu's last build, for its composer actions.
  std::weak_ptr<VLMComposerContentController> menu_composer_;
  std::vector<std::string> accelerated_;
  // The menu's keys of the last build and the action and target of their entries.
  struct MenuKey {
    unsigned keyval = 0;
    unsigned modifiers = 0;
    std::string action;
    Glib::VariantBase target;
  };
  std::vector<MenuKey> menu_keys_;
  bool update_scheduled_ = false;
  bool listening_ = false;
  gulong toplevels_handler_ = 0;
};

// The menus the message list and the viewer ask for, from the shared menu, read inside the
// caller's store transaction: the context menu of the rows (VLMAppMenu::threads_of_thread_sorts)
// and the entries of the viewer's per-message menu (VLMAppMenu::message_menu_items of
// VLMActionUtility::detail_menu_actions).
Glib::RefPtr<Gio::Menu> vlm_thread_rows_menu(const std::vector<VLMThreadSort>& rows);
VLMMenuItems vlm_message_menu_items(const VLMMessage& message);

template <class Delegate, class Interface>
void VLMAppMenu::setup(const Glib::RefPtr<Gtk::Application>& application, const std::shared_ptr<Delegate>& delegate,
                       Interface& interface) {
  const std::shared_ptr<VLMAppMenu>& menu = shared();
  std::weak_ptr<Delegate> weak = delegate;
  menu->open_contacts = [weak] {
    if (auto owner = weak.lock()) owner->open_contacts_window();
  };
  menu->open_actions = [weak] {
    if (auto owner = weak.lock()) owner->open_actions_window();
  };
  menu->open_preferences = [weak] {
    if (auto owner = weak.lock()) owner->preference_out();
  };
  interface.menu_source = menu;
  menu->setup(application);
}

/*
 * Keeps the application's menu bar and the context menus of threads and messages, and runs what
 * their entries choose. Set-up installs the bar, registers the actions and starts listening for
 * changes of account state and windows, which schedule a rebuild of the Messages menu. Entries
 * carry an action type and ids as their target; the handlers decode it, then fetch the entities
 * and run a command, or call the composer in front. Each rebuild also sorts the entries' keys into
 * application accelerators and keys that the menu matches itself.
 */
#include "Shell/Menus/VLMAppMenu.h"

#include "Actions/Manager/VLMActionManager.h"
#include "Actions/Menus/VLMActionMenuItems.h"
#include "Shell/Menus/VLMAboutDialog.h"
#include "Shell/Menus/VLMMenuBar.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Singletons/VLMLogger.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Data/Stack.h"
#include "Platform/UI/ApplicationKeys.h"
#include "Platform/UI/FileReveal.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Toolkit/Windows/VLMWindowQueries.h"

#include <gio/gio.h>
#include <giomm/menuitem.h>
#include <glibmm/main.h>
#include <gtkmm/application.h>
#include <gtkmm/window.h>
#include <gtk/gtk.h>

#include <utility>

namespace {

using T = vlm_action_type;
using Transaction = nova::data::Transaction;

// The send commands of the Messages menu and the composer actions they name.
struct AppMenuComposerCommand {
  T type;
  const char* action;
};
// This table serves three steps: registering the actions, naming them in the entries and enabling
// them on each rebuild. A type not listed here gets the general thread action in the menu bar.
constexpr AppMenuComposerCommand app_menu_composer_commands[] = {
    {T::send_menu_message, "composer-send-message"},
    {T::send_menu_and_archive, "composer-send-and-archive"},
    {T::send_menu_attach_files, "composer-attach-files"},
    {T::send_menu_save_draft, "composer-save-draft"},
};

// Whether the composer in front takes the send command of that type.
bool composer_takes(T type, const VLMComposerContentController& composer) {
  switch (type) {
    case T::send_menu_message:
      return composer.can_send();
    case T::send_menu_and_archive:
      return composer.can_send_and_archive();
    case T::send_menu_attach_files:
    case T::send_menu_save_draft:
      // These two need only a composer in front; build_menu_items has already dropped one that has
      // no message.
      return true;
    default:
      return false;
  }
}

// A null action name removes both the action and the target from the item, which leaves it to open
// its submenu only.
void clear_item_action(const Glib::RefPtr<Gio::MenuItem>& item) {
  g_menu_item_set_action_and_target_value(item->gobj(), nullptr, nullptr);
}

// Other state bits, such as Caps Lock, are masked off before keys are compared.
constexpr unsigned app_menu_key_modifiers = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK;

// Whether an entry's key becomes an accelerator of the application: only keys with Control or
// Alt, except Control+BackSpace and Control+Delete, which stay the text fields' word deletion.
// The others are the menu's keys.
bool app_menu_accelerates(guint key, GdkModifierType modifiers) {
  // Plain E stops here and stays a menu key, while Control+E passes both tests. Control+Delete
  // passes this one and is refused by the next.
  if ((modifiers & (GDK_CONTROL_MASK | GDK_ALT_MASK)) == 0) return false;
  return key != GDK_KEY_BackSpace && key != GDK_KEY_Delete;
}

Glib::RefPtr<Gio::MenuItem> app_menu_separator() {
  return VLMActionUtility::menu_items(*VLMActionUtility::separator_entry(), {}, "");
}

}  // namespace

// The menu has to be owned by a shared_ptr, because set-up calls shared_from_this and the
// callbacks hold weak_from_this.
const std::shared_ptr<VLMAppMenu>& VLMAppMenu::shared() {
  static const std::shared_ptr<VLMAppMenu> menu = std::make_shared<VLMAppMenu>();
  return menu;
}

// The handlers reach the window queries, the action manager and the file manager through these
// callables, so replacing one redirects the handlers that use it.
VLMAppMenu::VLMAppMenu()
    : frontmost_composer([] { return VLMWindowQueries::first_responder_of_type<VLMComposerContentController>(); }),
      run_action([](VLMActionCommand command) { VLMActionManager::shared().run_action(std::move(command)); }),
      run([](std::shared_ptr<VLMRunActionInfo> info) { VLMActionManager::shared().run(info); }),
      reveal_file([](const std::filesystem::path& file) { nova::ui::reveal_file(file); }),
      folder_icons(vlm_menu_folder_icon) {}

VLMAppMenu::~VLMAppMenu() {
  // The list of toplevels outlives the menu, so its handler is disconnected here. Handlers on
  // single windows stay connected, but their weak pointers no longer lock and they do nothing.
  if (toplevels_handler_) g_signal_handler_disconnect(gtk_window_get_toplevels(), toplevels_handler_);
}

VLMAccountManager& VLMAppMenu::manager() { return account_manager ? *account_manager : *VLMAccountManager::shared(); }

// An empty result tells build_menu_items to use the general action: send_menu_save_draft gives
// "composer-save-draft", while move_to gives an empty string.
std::string VLMAppMenu::composer_action(vlm_action_type type) {
  for (const AppMenuComposerCommand& command : app_menu_composer_commands) {
    if (command.type == type) return command.action;
  }
  return {};
}

// ---- Set-up ----

void VLMAppMenu::setup(const Glib::RefPtr<Gtk::Application>& application) {
  if (!application) return;
  application_ = application;
  auto bar = VLMMenuBar::main_menu(open_support && support_configured && support_configured());
  // The other overload completes the bar and registers its actions before the bar is handed to the
  // application below.
  setup(bar, VLMMenuActionMap(application, "app"));
  for (const auto& [action, accelerator] : VLMMenuBar::accelerators()) {
    application->set_accels_for_action(action, {accelerator});
  }
  application->set_menubar(bar);

  // A repeated set-up replaces the bar and its actions but must not connect the listeners again:
  // each change would be handled twice, and the stored handler id of the first connection would be
  // lost.
  if (!listening_) {
    listening_ = true;
    manager().multi_delegate.add(shared_from_this());
    // The signal gets a weak pointer, so the connection does not keep the menu alive.
    std::weak_ptr<VLMAppMenu> weak = weak_from_this();
    application->property_active_window().signal_changed().connect([weak] {
      if (auto menu = weak.lock()) menu->schedule_update();
    });
    watch_toplevels();
  }
  // The first fill runs at once and not on idle, so the entries and their accelerators exist when
  // set-up returns.
  menu_needs_update();
}

void VLMAppMenu::watch_toplevels() {
  GListModel* toplevels = gtk_window_get_toplevels();
  // The connection owns the allocated weak pointer; forget_menu deletes it when the handler is
  // disconnected or the list is destroyed.
  toplevels_handler_ = g_signal_connect_data(toplevels, "items-changed", G_CALLBACK(toplevels_changed),
                                             new std::weak_ptr<VLMAppMenu>(weak_from_this()), forget_menu, GConnectFlags(0));
  // The signal reports later additions only, so windows that are already open are watched here.
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    // The list model returns a new reference, which the unref below gives back once the handlers
    // are connected.
    GtkWindow* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
    watch_window(window);
    g_object_unref(window);
  }
}

void VLMAppMenu::toplevels_changed(GListModel* toplevels, guint position, guint removed, guint added, gpointer weak) {
  auto menu = static_cast<std::weak_ptr<VLMAppMenu>*>(weak)->lock();
  if (!menu) return;
  // An added window needs no update yet: the notifications connected by watch_window bring one
  // when it becomes visible or active.
  if (removed > 0) menu->schedule_update();
  // The added windows occupy the indexes from position on: with position 2 and added 1, only index
  // 2 is new.
  for (guint i = position; i < position + added; ++i) {
    GtkWindow* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
    menu->watch_window(window);
    g_object_unref(window);
  }
}

// GObject calls this once for each connection, so every handler needs its own allocated weak
// pointer; a shared one would be deleted twice.
void VLMAppMenu::forget_menu(gpointer weak, GClosure*) { delete static_cast<std::weak_ptr<VLMAppMenu>*>(weak); }

// Lets a window drive the menu: changes of focus, activation and visibility schedule a rebuild,
// since they can change which composer is in front, and key presses go to window_key.
void VLMAppMenu::watch_window(GtkWindow* window) {
  if (!window) return;
  // Only GObject signals here: a window is listed while it is still being made.
  const auto update = +[](GObject*, GParamSpec*, gpointer weak) {
    if (auto menu = static_cast<std::weak_ptr<VLMAppMenu>*>(weak)->lock()) menu->schedule_update();
  };
  for (const char* property : {"notify::focus-widget", "notify::is-active", "notify::visible"}) {
    g_signal_connect_data(window, property, G_CALLBACK(update), new std::weak_ptr<VLMAppMenu>(weak_from_this()),
                          forget_menu, GConnectFlags(0));
  }
  GtkEventController* keys = gtk_event_controller_key_new();
  // In the capture phase the window sees a key before its focused widget does. A FALSE from the
  // handler lets the key travel on to that widget.
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  const auto pressed = +[](GtkEventControllerKey* controller, guint, guint, GdkModifierType, gpointer weak) -> gboolean {
    auto menu = static_cast<std::weak_ptr<VLMAppMenu>*>(weak)->lock();
    if (!menu) return FALSE;
    GtkEventController* self = GTK_EVENT_CONTROLLER(controller);
    return menu->window_key(GTK_WINDOW(gtk_event_controller_get_widget(self)), gtk_event_controller_get_current_event(self));
  };
  g_signal_connect_data(keys, "key-pressed", G_CALLBACK(pressed), new std::weak_ptr<VLMAppMenu>(weak_from_this()),
                        forget_menu, GConnectFlags(0));
  // The window takes over the reference to the controller, so no unref follows.
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
}

// Runs application accelerators for windows that are not attached to the application, which GTK
// leaves out. True means the key was used and goes no further; false passes it on.
bool VLMAppMenu::window_key(GtkWindow* window, GdkEvent* event) {
  // GTK runs the accelerators in the application's own windows.
  if (!application_ || !window || gtk_window_get_application(window)) return false;
  // Only windows of ours: one made in C (by GTK itself) has no wrapper.
  auto* ours = dynamic_cast<Gtk::Window*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(window)));
  if (!ours || !takes_application_keys(ours)) return false;
  // Tested before the rebuild, so ordinary typing does not rebuild the menu with each key.
  if (nova::ui::application_accel_actions(*application_.get(), event).empty()) return false;
  // The Messages menu answers for the window in front and its composer as they are now (the
  // composer's state, such as its recipients, changes without telling the menu).
  menu_needs_update();
  // The rebuild may have changed accelerators and enabled states, so the event is matched afresh
  // and not against the actions found above.
  return nova::ui::activate_application_accel(*application_.get(), event);
}

bool VLMAppMenu::takes_application_keys(Gtk::Window* window) {
  // A sheet, a dialog or a window running modal answers only for itself.
  return VLMGenericWindowController::controller_of(window) != nullptr && !window->get_modal();
}

// Adds this object's entries to a finished bar. The submenu at index 4 is extended first and
// Messages is inserted at that index afterwards; in the reverse order, index 4 would already be
// Messages. A null menu is stored, but no actions are registered for it.
void VLMAppMenu::setup(const Glib::RefPtr<Gio::Menu>& menu, VLMMenuActionMap actions) {
  main_menu = menu;
  if (!menu) return;
  actions_ = std::move(actions);
  register_actions();

  constexpr int window_menu_index = 4;
  if (menu->get_n_items() > window_menu_index) {
    GMenuModel* link = g_menu_model_get_item_link(G_MENU_MODEL(menu->gobj()), window_menu_index, G_MENU_LINK_SUBMENU);
    // Only a GMenu accepts insertions; a link to another kind of menu model is left as it is.
    if (link && G_IS_MENU(link)) {
      GMenu* window_menu = G_MENU(link);
      // Insertion starts at index 3, or at the end of a shorter menu, and advances with each item:
      // Contacts lands at 3, Actions at 4, a separator at 5, Show Data at 6, Send Logs at 7 and
      // the last separator at 8.
      int at = std::min(3, g_menu_model_get_n_items(link));
      const auto entry = [&](const char* title, const char* action) {
        auto item = Gio::MenuItem::create(vlm_localized(title), actions_.detailed(action));
        g_menu_insert_item(window_menu, at++, item->gobj());
      };
      const auto separator = [&] { g_menu_insert_item(window_menu, at++, app_menu_separator()->gobj()); };
      entry("Contacts", "show-contacts");
      entry("Actions", "show-actions");
      separator();
      entry("Show Data", "show-data-folder");
      entry("Send Logs", "send-logs");
      separator();
    }
    if (link) g_object_unref(link);
  }
  auto messages = Gio::MenuItem::create(vlm_localized("Messages"), messages_menu());
  // A bar with fewer than four items gets Messages at its end. The item links to the menu object
  // itself, so later refills appear in the bar without another insertion.
  menu->insert_item(std::min(window_menu_index, menu->get_n_items()), messages);
}

// Connects the action names to their handlers, which hold the menu weakly. The context menu and
// the menu bar share the thread handler under two names, so the bar's action can be disabled while
// a composer is in front and the context menu keeps working.
void VLMAppMenu::register_actions() {
  std::weak_ptr<VLMAppMenu> weak = weak_from_this();
  const auto threads = [weak](const Glib::VariantBase& target) {
    if (auto menu = weak.lock()) menu->mac_thread_menu_action(target);
  };
  actions_.add(thread_menu_action, VLMActionUtility::menu_target_type, threads);
  actions_.add(messages_menu_action, VLMActionUtility::menu_target_type, threads);
  actions_.add(message_menu_action, VLMActionUtility::menu_target_type, [weak](const Glib::VariantBase& target) {
    if (auto menu = weak.lock()) menu->mac_message_menu_action(target);
  });
  for (const AppMenuComposerCommand& command : app_menu_composer_commands) {
    actions_.add(command.action, VLMActionUtility::menu_target_type, [weak](const Glib::VariantBase& target) {
      // The composer is the one the menu was last built for, looked up when the entry runs. If it
      // has gone, the lock gives null and the handler does nothing.
      if (auto menu = weak.lock()) menu->mac_composer_menu_action(target, menu->menu_composer_.lock());
    });
    // Disabled until a build finds a composer that takes the command.
    actions_.set_enabled(command.action, false);
  }
  const auto plain = [&](const char* name, void (VLMAppMenu::*call)()) {
    actions_.add(name, "", [weak, call](const Glib::VariantBase&) {
      if (auto menu = weak.lock()) ((*menu).*call)();
    });
  };
  plain("show-contacts", &VLMAppMenu::show_contacts);
  plain("preferences", &VLMAppMenu::show_preferences);
  plain("show-support", &VLMAppMenu::show_support);
  plain("about", &VLMAppMenu::show_about);
  plain("show-actions", &VLMAppMenu::show_actions);
  plain("show-data-folder", &VLMAppMenu::show_data_folder);
  plain("send-logs", &VLMAppMenu::send_logs);
}

// ---- The Messages menu ----

const Glib::RefPtr<Gio::Menu>& VLMAppMenu::messages_menu() {
  // Made once and then refilled: a new object would leave the bar linked to the old one.
  if (!messages_menu_) messages_menu_ = Gio::Menu::create();
  return messages_menu_;
}

// Refills the Messages menu from the selected threads and renews its keys. The items are built
// inside the read because the thread entities are needed for the action list and the submenus too.
// Selected threads that no longer resolve are left out. Without a store the build still runs with
// no threads, so the composer and the enabled states are brought up to date.
void VLMAppMenu::menu_needs_update() {
  const Glib::RefPtr<Gio::Menu>& menu = messages_menu();
  menu->remove_all();
  VLMMenuItems items;
  const VLMThreadRefs selected = manager().my_selected_threads;
  if (auto stack = nova::data::Stack::default_stack()) {
    items = nova::data::ReadContext(stack).read([&](Transaction& t) {
      std::vector<VLMThread> threads;
      for (const VLMThreadRef& ref : selected) {
        if (VLMThread thread = ref.in(t)) threads.push_back(thread);
      }
      return build_menu_items(threads, VLMActionUtility::app_menu_actions(threads), true);
    });
  } else {
    items = build_menu_items({}, VLMActionUtility::app_menu_actions({}), true);
  }
  vlm_append_sections(menu, items);
  set_accelerators(menu);
}

// Merges a burst of changes into one rebuild: the first request queues an idle callback, and
// further ones return at the flag. Three notifications from one change of window thus cost a
// single rebuild.
void VLMAppMenu::schedule_update() {
  if (update_scheduled_) return;
  update_scheduled_ = true;
  std::weak_ptr<VLMAppMenu> weak = weak_from_this();
  Glib::signal_idle().connect_once([weak] {
    auto menu = weak.lock();
    if (!menu) return;
    // Cleared before the rebuild, so a change that arrives during it can queue another.
    menu->update_scheduled_ = false;
    menu->menu_needs_update();
  });
}

// Drops the keys of the previous build, then walks the sections of the new menu and files each
// entry's key either as an application accelerator or in menu_keys_, which activate_menu_key
// searches. Items that are not inside a section are passed over.
void VLMAppMenu::set_accelerators(const Glib::RefPtr<Gio::Menu>& menu) {
  if (application_) {
    // The old bindings contain the targets of the previous build. Left in place, a key could still
    // run a command on threads that are no longer selected.
    for (const std::string& detailed : accelerated_) application_->unset_accels_for_action(detailed);
  }
  accelerated_.clear();
  menu_keys_.clear();
  GMenuModel* model = G_MENU_MODEL(menu->gobj());
  for (int s = 0; s < g_menu_model_get_n_items(model); ++s) {
    GMenuModel* section = g_menu_model_get_item_link(model, s, G_MENU_LINK_SECTION);
    if (!section) continue;
    for (int i = 0; i < g_menu_model_get_n_items(section); ++i) {
      gchar* accel = nullptr;
      gchar* action = nullptr;
      guint key = 0;
      GdkModifierType modifiers = GdkModifierType(0);
      // The chain stops at the first part that is missing or does not parse, so action can stay
      // null while accel is set; g_free accepts null for either.
      if (g_menu_model_get_item_attribute(section, i, "accel", "s", &accel) &&
          gtk_accelerator_parse(accel, &key, &modifiers) && key != 0 &&
          g_menu_model_get_item_attribute(section, i, G_MENU_ATTRIBUTE_ACTION, "s", &action)) {
        GVariant* target = g_menu_model_get_item_attribute_value(section, i, G_MENU_ATTRIBUTE_TARGET, nullptr);
        if (app_menu_accelerates(key, modifiers)) {
          if (application_) {
            // The detailed name includes the target, so the accelerator acts on the same ids as
            // the entry. It is also the name needed to remove the binding at the next build.
            gchar* detailed = g_action_print_detailed_name(action, target);
            application_->set_accels_for_action(detailed, {accel});
            accelerated_.emplace_back(detailed);
            g_free(detailed);
          }
        } else {
          // The action's name in the map, without its "app." prefix.
          const std::string name(action);
          const std::string prefix = actions_.detailed("");
          // Stored in lower case and with masked modifiers, the same form activate_menu_key gives
          // its input. The variant wrapper takes its own reference, so the unref below stays
          // balanced.
          menu_keys_.push_back({gdk_keyval_to_lower(key), static_cast<unsigned>(modifiers) & app_menu_key_modifiers,
                                name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name,
                                Glib::VariantBase(target, true)});
        }
        if (target) g_variant_unref(target);
      }
      g_free(accel);
      g_free(action);
    }
    g_object_unref(section);
  }
}

// Runs the entry of a key that was not made an application accelerator; true means the key was
// used. The first match decides: if its action is disabled or it has no target, the key is refused
// and later entries with the same key are not tried. Case is ignored for the key itself, but Shift
// still counts as a modifier.
bool VLMAppMenu::activate_menu_key(unsigned keyval, unsigned gdk_modifiers) {
  if (!actions_) return false;
  const unsigned key = gdk_keyval_to_lower(keyval);
  const unsigned modifiers = gdk_modifiers & app_menu_key_modifiers;
  for (const MenuKey& entry : menu_keys_) {
    if (entry.keyval != key || entry.modifiers != modifiers) continue;
    auto action = actions_.map()->lookup_action(entry.action);
    if (!action || !action->get_enabled() || !entry.target) return false;
    // The entry may rebuild the menu: it runs on a copy of its target.
    const Glib::VariantBase target = entry.target;
    g_action_activate(action->gobj(), const_cast<GVariant*>(target.gobj()));
    return true;
  }
  return false;
}

void VLMAppMenu::account_manager_did_change(const VLMAccountRef&, const VLMFolderRef&, const VLMThreadRefs&,
                                            account_manager_change, bool) {
  // The arguments are not needed, because the rebuild reads the current selection from the
  // manager.
  schedule_update();
}

// ---- Builders ----

VLMMenuItems VLMAppMenu::build_menu_items(const std::vector<VLMThread>& threads, const VLMActionMenuList& infos,
                                          bool menu_bar) {
  // In the menu bar, the composer in front decides which commands can be used: with none, the
  // thread commands are enabled and the send commands disabled; with one, the thread commands are
  // disabled and composer_takes decides on each send command. A composer without a message counts
  // as none.
  std::shared_ptr<VLMComposerContentController> composer;
  if (menu_bar && frontmost_composer) composer = frontmost_composer();
  if (composer && !composer->has_composer_message()) composer.reset();

  const std::vector<std::string> payload = VLMActionUtility::menu_payload(threads);
  VLMMenuItems items;
  for (const VLMActionLook& info : infos) {
    if (!info) continue;
    // In the bar, send_menu_save_draft gets its composer action and a type outside the table gets
    // messages_menu_action; in a context menu every entry gets thread_menu_action.
    std::string action = menu_bar ? composer_action(info->action_type) : std::string();
    if (action.empty()) action = menu_bar ? messages_menu_action : thread_menu_action;
    auto item = VLMActionUtility::menu_items(*info, payload, actions_.detailed(action));
    if (info->action_type == T::modify_label || info->action_type == T::move_to) {
      // The entry opens its submenu; in the menu bar it keeps the action of the thread commands,
      // which shows whether it can be used while a composer is in front.
      if (!menu_bar) clear_item_action(item);
      item->set_submenu(info->action_type == T::modify_label ? thread_label_menu(threads, info)
                                                             : thread_move_menu(threads, info));
    }
    items.push_back(item);
  }
  if (menu_bar) {
    // Remembered for the composer handlers, so a command goes to the composer whose state enabled
    // it. Building a context menu leaves this and the enabled states alone.
    menu_composer_ = composer;
    actions_.set_enabled(messages_menu_action, !composer);
    for (const AppMenuComposerCommand& command : app_menu_composer_commands) {
      actions_.set_enabled(command.action, composer && composer_takes(command.type, *composer));
    }
  }
  return items;
}

Glib::RefPtr<Gio::Menu> VLMAppMenu::threads_of_thread_sorts(const std::vector<VLMThreadSort>& rows) {
  std::vector<VLMThread> threads;
  for (const VLMThreadSort& row : rows) {
    // Null rows and rows without a thread are dropped, so the action list and the targets cover
    // only threads that were found.
    if (VLMThread thread = row ? row.thread() : VLMThread()) threads.push_back(thread);
  }
  auto menu = Gio::Menu::create();
  vlm_append_sections(menu, build_menu_items(threads, VLMActionUtility::message_menu_actions(threads), false));
  return menu;
}

// Does for one message what build_menu_items does for threads, but without any composer state: its
// entries run message_menu_action, and the label and move entries lose their action so that they
// only open their submenus.
VLMMenuItems VLMAppMenu::message_menu_items(const VLMMessage& message, const VLMActionMenuList& infos) {
  const std::vector<std::string> payload = VLMActionUtility::menu_payload(message);
  VLMMenuItems items;
  for (const VLMActionLook& info : infos) {
    if (!info) continue;
    auto item = VLMActionUtility::menu_items(*info, payload, actions_.detailed(message_menu_action));
    if (info->action_type == T::modify_label || info->action_type == T::move_to) {
      clear_item_action(item);
      item->set_submenu(info->action_type == T::modify_label ? message_label_menu(message, info)
                                                             : message_move_menu(message, info));
    }
    items.push_back(item);
  }
  return items;
}

// ---- Running entries ----

VLMRunActionInfo::Refs<VLMThread> VLMAppMenu::threads_of(const std::vector<std::string>& ids) {
  // Turns zguids back into references with one fetch per id, in the order given. Ids that match
  // nothing are skipped, so the result can be shorter than the input; it is empty when there is no
  // store.
  VLMRunActionInfo::Refs<VLMThread> refs;
  auto stack = nova::data::Stack::default_stack();
  if (!stack || ids.empty()) return refs;
  nova::data::ReadContext(stack).read([&](Transaction& t) {
    for (const std::string& id : ids) {
      if (VLMThread thread = VLMThread::fetch_one(t, VLMThread::request().where(nova::data::Key("zguid") == id))) {
        refs.emplace_back(thread);
      }
    }
  });
  return refs;
}

VLMRunActionInfo::Refs<VLMMessage> VLMAppMenu::messages_of(const std::vector<std::string>& ids) {
  // Follows the same steps as threads_of, and likewise skips messages that are gone.
  VLMRunActionInfo::Refs<VLMMessage> refs;
  auto stack = nova::data::Stack::default_stack();
  if (!stack || ids.empty()) return refs;
  nova::data::ReadContext(stack).read([&](Transaction& t) {
    for (const std::string& id : ids) {
      if (VLMMessage message = VLMMessage::fetch_one(t, VLMMessage::request().where(nova::data::Key("zguid") == id))) {
        refs.emplace_back(message);
      }
    }
  });
  return refs;
}

void VLMAppMenu::mac_thread_menu_action(const Glib::VariantBase& target) {
  // A target that does not decode ends the call. An empty thread list does not, so a command
  // chosen without a selection still reaches run_action.
  const std::optional<VLMActionMenuTarget> chosen = VLMActionUtility::menu_target(target);
  if (!chosen || !run_action) return;
  VLMActionCommand command;
  command.action_type = chosen->action_type;
  command.threads = threads_of(chosen->ids);
  run_action(std::move(command));
}

void VLMAppMenu::mac_message_menu_action(const Glib::VariantBase& target) {
  const std::optional<VLMActionMenuTarget> chosen = VLMActionUtility::menu_target(target);
  if (!chosen || !run_action) return;
  VLMRunActionInfo::Refs<VLMMessage> messages = messages_of(chosen->ids);
  // Unlike a thread command, a message command is dropped when none of its messages can be found.
  if (messages.empty()) return;
  VLMActionCommand command;
  command.action_type = chosen->action_type;
  command.messages = std::move(messages);
  run_action(std::move(command));
}

void VLMAppMenu::mac_composer_menu_action(const Glib::VariantBase& target,
                                          const std::shared_ptr<VLMComposerContentController>& composer) {
  const std::optional<VLMActionMenuTarget> chosen = VLMActionUtility::menu_target(target);
  if (!chosen || !composer) return;
  switch (chosen->action_type) {
    case T::send_menu_message:
      // The argument is what separates the two send commands: 0 for the plain send, 1 for send and
      // archive.
      composer->composer_send(0);
      break;
    case T::send_menu_and_archive:
      composer->composer_send(1);
      break;
    case T::send_menu_attach_files:
      composer->attach_file();
      break;
    case T::send_menu_save_draft:
      // Marked as modified before the save is requested. The message is checked again because the
      // composer may have lost it since the menu was built.
      if (composer->has_composer_message()) composer->set_modified(true);
      // The callback sets the draft's options for this command: attachments on, the other three
      // off.
      composer->save_draft([](VLMLocalMessageInfo& draft) {
        draft.include_attachments = 1;
        draft.delete_local = 0;
        draft.send_archive = 0;
        draft.end_editing = 0;
      });
      break;
    default:
      break;
  }
}

void VLMAppMenu::show_contacts() {
  // The openers are optional, here and in the similar handlers: while one is unset, its command
  // does nothing.
  if (open_contacts) open_contacts();
}

void VLMAppMenu::show_preferences() {
  if (open_preferences) open_preferences();
}

void VLMAppMenu::show_support() {
  if (open_support) open_support();
}

void VLMAppMenu::show_about() {
  // Without an application or an active window, the parent is null and the dialog stands on its
  // own.
  VLMAboutDialog::show(application_ ? application_->get_active_window() : nullptr);
}

void VLMAppMenu::show_actions() {
  if (open_actions) open_actions();
}

void VLMAppMenu::show_data_folder() {
  const std::optional<std::string>& folder = VLMConfig::shared().app_data_path;
  // Does nothing while the data path is unset or no reveal callback is installed.
  if (folder && reveal_file) reveal_file(*folder);
}

void VLMAppMenu::send_logs() { compose_log_message(VLMLogger::shared()); }

// Uses the shared menu, so the entries name the actions of that instance.
Glib::RefPtr<Gio::Menu> vlm_thread_rows_menu(const std::vector<VLMThreadSort>& rows) {
  return VLMAppMenu::shared()->threads_of_thread_sorts(rows);
}

// Chooses the action list for the message here and leaves the building to the shared menu.
VLMMenuItems vlm_message_menu_items(const VLMMessage& message) {
  return VLMAppMenu::shared()->message_menu_items(message, VLMActionUtility::detail_menu_actions(message));
}

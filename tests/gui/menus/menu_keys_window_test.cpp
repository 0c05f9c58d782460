// The keys the menu bar shows, pressed with xdotool into the main window as the launch builds it
// (its menu bar, toolbar and real search box; a stand-in list over a store of two accounts),
// with the single-key shortcuts' key monitor on it:
// - every key of the Messages menu runs its entry's command while the list has the focus, the
//   send commands (no composer in front) stay disabled;
// - every key of the other menus is the application's accelerator of its entry; Control+comma
//   opens the preferences, Control+F focuses the search box, F10 opens the menu bar and
//   Control+W closes (hides) the main window;
// - keys typed into the search box are text (BackSpace deletes, it does not archive) and Escape
//   empties the box and hands the focus back to the list;
// - in the windows the application does not hold (contacts, actions, preferences), its keys
//   run its actions as in the main window, and Control+W closes them.
#include "Actions/Menus/VLMActionMenuItems.h"
#include "BuildSettings.h"
#include "App/Delegate/VLMAppDelegate.h"
#include "App/Interface/VLMInterface.h"
#include "App/Main/VLMMainPaneFactories.h"
#include "App/Main/VLMMainToolBar.h"
#include "App/Main/VLMMainViewController.h"
#include "App/Main/VLMMainWindow.h"
#include "Shell/Menus/VLMAppMenu.h"
#include "App/Shortcuts/VLMKeyBoardEvents.h"
#include "App/Shortcuts/VLMShortcutTables.h"
#include "Actions/Window/VLMActionWindowController.h"
#include "Contacts/Window/VLMContactWindowController.h"
#include "List/Search/VLMSearchField.h"
#include "List/Search/VLMSearchFieldViewController.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Preferences/Window/VLMPreferenceWindowController.h"
#include "Store/TwoAccountsFixture.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Toolkit/Windows/VLMWindowState.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/aboutdialog.h>
#include <gtkmm/application.h>

#include <string>
#include <vector>

using namespace nova::test;

namespace {

// The shortcuts' commands, recorded.
class RecordingShortcuts : public VLMShortcutCommands {
 public:
  std::vector<vlm_action_type> ran;
  VLMThreadRefs selected_threads() override { return {}; }
  void run_action(vlm_action_type type, std::optional<VLMThreadRefs>) override { ran.push_back(type); }
  void set_read(bool) override { ran.push_back(vlm_action_type::none); }
};

// The thread list: a focusable pane.
class StandInList : public VLMViewController {
 public:
  void setup_view() override { view().set_focusable(true); }
};

// Searches recorded and never finished.
class NoSearches : public VLMSearchHelperServices {
 public:
  explicit NoSearches(std::shared_ptr<VLMAccountManager> manager) : manager_(std::move(manager)) {}
  VLMShadowRef<VLMFolder> selected_folder() override { return manager_->my_selected_folder; }
  void search(const std::shared_ptr<VLMSearchInfo>&, VLMActionManager::SearchCompletion) override {}
  void clean_search(std::int64_t, bool, VLMActionManager::CleanCompletion completion) override {
    completion(0, std::nullopt);
  }

 private:
  std::shared_ptr<VLMAccountManager> manager_;
};

// Stands in for the preferences window controller of its library.
class StandInPreferences : public VLMGenericWindowController {
 protected:
  friend class VLMGenericWindowController;
  StandInPreferences() = default;
};

// One entry of a menu: its action (detailed, target included), accelerator and target.
struct MenuEntry {
  std::string action;
  std::string detailed;
  std::string accel;
  GVariant* target = nullptr;  // owned by the entry list's reader
};

// The entries of the menu's sections (and, with `submenus`, of its submenus' sections).
void collect_entries(GMenuModel* model, std::vector<MenuEntry>& found, bool submenus) {
  for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
    for (const char* link_name : {G_MENU_LINK_SECTION, G_MENU_LINK_SUBMENU}) {
      if (link_name == std::string(G_MENU_LINK_SUBMENU) && !submenus) continue;
      if (GMenuModel* link = g_menu_model_get_item_link(model, i, link_name)) {
        collect_entries(link, found, submenus);
        g_object_unref(link);
      }
    }
    gchar* action = nullptr;
    if (!g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &action)) continue;
    MenuEntry entry;
    entry.action = action;
    entry.target = g_menu_model_get_item_attribute_value(model, i, G_MENU_ATTRIBUTE_TARGET, nullptr);
    gchar* detailed = g_action_print_detailed_name(action, entry.target);
    entry.detailed = detailed;
    g_free(detailed);
    gchar* accel = nullptr;
    if (g_menu_model_get_item_attribute(model, i, "accel", "s", &accel)) {
      entry.accel = accel;
      g_free(accel);
    }
    g_free(action);
    found.push_back(std::move(entry));
  }
}

// The accelerator as xdotool names the key ("ctrl+alt+r", "BackSpace").
std::string x_key(const std::string& accel) {
  guint key = 0;
  GdkModifierType modifiers = GdkModifierType(0);
  if (!gtk_accelerator_parse(accel.c_str(), &key, &modifiers) || key == 0) return {};
  std::string name;
  if (modifiers & GDK_CONTROL_MASK) name += "ctrl+";
  if (modifiers & GDK_ALT_MASK) name += "alt+";
  if (modifiers & GDK_SHIFT_MASK) name += "shift+";
  return name + gdk_keyval_name(key);
}

// The widgets below `widget` (itself included), depth first.
void collect_widgets(GtkWidget* widget, std::vector<GtkWidget*>& found) {
  found.push_back(widget);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    collect_widgets(child, found);
  }
}

// Whether one of the menu bar's menus is open.
bool menu_bar_open(GtkWidget* window) {
  std::vector<GtkWidget*> all;
  collect_widgets(window, all);
  for (GtkWidget* widget : all) {
    if (GTK_IS_POPOVER(widget) && gtk_widget_get_mapped(widget) &&
        std::string(G_OBJECT_TYPE_NAME(gtk_widget_get_parent(widget))) == "GtkPopoverMenuBarItem") {
      return true;
    }
  }
  return false;
}

class MenuKeysWindowTest : public VLMTwoAccountsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    VLMTwoAccountsFixture::SetUp();
    // One application for the process (its bus name stays taken); every test sets its menu up.
    static Glib::RefPtr<Gtk::Application> shared_application;
    if (!shared_application) {
      shared_application = Gtk::Application::create("org.novamail.NovaMenuKeysTest", Gio::Application::Flags::NON_UNIQUE);
      ASSERT_TRUE(shared_application->register_application());
    }
    application = shared_application;
    manager = std::make_shared<VLMAccountManager>(defaults);
    nova::app::install_main_pane_factories({
        .sidebar = {},
        .list = [this] { return list = std::make_shared<StandInList>(); },
        .viewer = {},
        .search_box =
            [this] {
              return box = std::make_shared<VLMSearchFieldViewController>(manager, std::make_shared<NoSearches>(manager));
            },
    });
    nova::UserDefaults::standard().remove(VLMAppDelegate::preference_frame_key);
    VLMAppDelegate::install_window_factory(VLMAppDelegate::preference_frame_key,
                                           [this](const auto& owner, const std::string& key) {
                                             ++preferences_made;
                                             return VLMGenericWindowController::create_window<StandInPreferences>(
                                                 owner, key, nullptr, nullptr);
                                           });

    // The application menu as the launch completes it, its entries recorded instead of run.
    menu = std::make_shared<VLMAppMenu>();
    menu->account_manager = manager;
    menu->defaults = &defaults;
    menu->run_action = [this](VLMActionCommand command) { ran.push_back(command.action_type); };
    std::weak_ptr<VLMAppDelegate> weak = delegate;
    menu->open_preferences = [weak] {
      if (auto owner = weak.lock()) owner->preference_out();
    };
    menu->setup(application);

    delegate->build_main_window(application);
    window = delegate->window.get();
    delegate->main_controller->start();
    // The key monitor as the post-load step installs it, its menu keys those of this menu.
    events = std::make_unique<VLMKeyBoardEvents>(shortcuts);
    events->menu_keys = [menu = menu](const VLMKeyPress& press) {
      return menu->activate_menu_key(press.keyval, press.gdk_modifiers());
    };
    events->start_monitor(delegate, *window, delegate->main_controller);

    stack->perform_sync([&](Transaction& t) {
      inbox = VLMFolderRef(alice.folder(t, folder_type::inbox));
      thread = VLMThreadRef(add_thread(t, alice, {folder_type::inbox}, true, 4));
    });
    manager->select_folder(inbox, false);

    window->present();
    ASSERT_TRUE(wait_until([&] { return list->view().get_mapped() && list->view().get_width() > 0; }));
    ASSERT_TRUE(focus_window(list->view()));
    ASSERT_TRUE(wait_until([&] { return window->is_active(); }));
    ASSERT_TRUE(wait_until([&] { return list->view().has_focus(); }));
  }
  void TearDown() override {
    events.reset();
    if (delegate->my_preference_controller) delegate->my_preference_controller->close();
    wait_until([&] { return !delegate->my_preference_controller; });
    for (auto* open : {&delegate->my_contact_controller, &delegate->my_action_controller}) {
      if (*open) (*open)->close();
    }
    wait_until([&] { return !delegate->my_contact_controller && !delegate->my_action_controller; });
    for (const char* key : {VLMAppDelegate::preference_frame_key, VLMAppDelegate::contact_frame_key,
                            VLMAppDelegate::action_frame_key}) {
      VLMAppDelegate::install_window_factory(key, {});
    }
    if (window) window->hide();
    delegate->keyboard_events.reset();
    delegate->window_state.reset();
    delegate->window.reset();
    delegate->main_controller.reset();
    nova::drain_main_queue();
    nova::app::install_main_pane_factories({});
    // The next test's menu starts from no accelerators.
    for (const Glib::ustring& action : application->list_action_descriptions()) application->unset_accels_for_action(action);
    box.reset();
    list.reset();
    VLMTwoAccountsFixture::TearDown();
  }

  bool app_action_enabled(const std::string& action) {
    const std::string name = action.substr(action.find('.') + 1);
    return g_action_group_get_action_enabled(G_ACTION_GROUP(application->gobj()), name.c_str());
  }
  // The key pressed into the window and what it ran, once something ran.
  void press(const std::string& accel) {
    ran.clear();
    shortcuts->ran.clear();
    ASSERT_TRUE(press_key(x_key(accel))) << accel;
    ASSERT_TRUE(wait_until([&] { return !ran.empty() || !shortcuts->ran.empty(); })) << accel << " ran nothing";
  }
  VLMSearchField& field() { return *box->search_field; }
  // Whether the Messages menu holds an entry of the type.
  bool offers(vlm_action_type type) {
    std::vector<MenuEntry> entries;
    collect_entries(G_MENU_MODEL(menu->messages_menu()->gobj()), entries, false);
    bool found = false;
    for (const MenuEntry& entry : entries) {
      if (!entry.target) continue;
      const Glib::VariantBase target(entry.target, false);
      found = found || VLMActionUtility::menu_target(target)->action_type == type;
    }
    return found;
  }

  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use_clock{clock};
  nova::UserDefaults defaults{folder.path() / "defaults.ini"};
  Glib::RefPtr<Gtk::Application> application;
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<VLMAppMenu> menu;
  std::shared_ptr<VLMAppDelegate> delegate = std::make_shared<VLMAppDelegate>();
  std::shared_ptr<RecordingShortcuts> shortcuts = std::make_shared<RecordingShortcuts>();
  std::unique_ptr<VLMKeyBoardEvents> events;
  std::shared_ptr<StandInList> list;
  std::shared_ptr<VLMSearchFieldViewController> box;
  VLMMainWindow* window = nullptr;
  std::vector<vlm_action_type> ran;
  int preferences_made = 0;
  VLMFolderRef inbox;
  VLMThreadRef thread;
};

TEST_F(MenuKeysWindowTest, EveryKeyOfTheMessagesMenuRunsItsEntryFromTheList) {
  manager->select_threads({thread}, false);
  ASSERT_TRUE(wait_until([&] { return offers(vlm_action_type::expand_thread); }));

  std::vector<MenuEntry> entries;
  collect_entries(G_MENU_MODEL(menu->messages_menu()->gobj()), entries, false);
  int pressed = 0;
  std::vector<std::string> keys;
  for (const MenuEntry& entry : entries) {
    const Glib::VariantBase target(entry.target, false);
    if (entry.accel.empty() || !entry.target) continue;
    const vlm_action_type type = VLMActionUtility::menu_target(target)->action_type;
    const std::string shown = std::string(vlm_action_type_text(type)) + " " + entry.accel;
    keys.push_back(entry.accel);
    if (!VLMAppMenu::composer_action(type).empty()) {
      // No composer in front: the send commands are shown disabled.
      EXPECT_FALSE(app_action_enabled(entry.action)) << shown;
      continue;
    }
    ASSERT_TRUE(app_action_enabled(entry.action)) << shown;
    press(entry.accel);
    ++pressed;
    const VLMKeyPress as_pressed = [&] {
      guint key = 0;
      GdkModifierType modifiers = GdkModifierType(0);
      gtk_accelerator_parse(entry.accel.c_str(), &key, &modifiers);
      return VLMKeyPress::from_gdk(key, modifiers);
    }();
    if (as_pressed.modifiers == 0 && (VLMShortcutTables::find(VLMShortcutTables::interface_keys(), as_pressed) ||
                                      VLMShortcutTables::find(VLMShortcutTables::message_keys(), as_pressed))) {
      // A single-key shortcut's key: its own command runs (the label and move-to menus).
      EXPECT_EQ(shortcuts->ran.size(), 1u) << shown;
      EXPECT_TRUE(ran.empty()) << shown;
    } else {
      EXPECT_EQ(ran, std::vector<vlm_action_type>{type}) << shown;
      EXPECT_TRUE(shortcuts->ran.empty()) << shown;
    }
    EXPECT_TRUE(list->view().has_focus()) << shown;
  }
  // The keys of the archive and trash entries among them.
  EXPECT_NE(std::find(keys.begin(), keys.end(), "BackSpace"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "<Control>BackSpace"), keys.end());
  EXPECT_GE(pressed, 15);
}

TEST_F(MenuKeysWindowTest, TheMenuBarsKeysAreTheApplicationsAndReachTheirActions) {
  std::vector<MenuEntry> entries;
  collect_entries(G_MENU_MODEL(menu->main_menu->gobj()), entries, true);
  std::vector<std::string> shown;
  for (MenuEntry& entry : entries) {
    if (entry.target) g_variant_unref(entry.target);
    // The Messages menu's entries have a test of their own.
    if (entry.action == "app.messages-menu" || entry.action.rfind("app.composer-", 0) == 0) continue;
    if (entry.accel.empty()) continue;
    shown.push_back(entry.accel);
    const std::vector<Glib::ustring> actions = application->get_actions_for_accel(entry.accel);
    EXPECT_NE(std::find(actions.begin(), actions.end(), Glib::ustring(entry.detailed)), actions.end()) << entry.detailed << " " << entry.accel;
    if (entry.action.rfind("app.", 0) == 0) {
      EXPECT_TRUE(application->lookup_action(entry.action.substr(4))) << entry.action;
    } else if (entry.action.rfind("win.", 0) == 0) {
      EXPECT_TRUE(window->lookup_action(entry.action.substr(4))) << entry.action;
    }
  }
  for (const char* standard : {"<Control>comma", "<Control>f", "<Control>w"}) {
    EXPECT_NE(std::find(shown.begin(), shown.end(), standard), shown.end()) << standard;
  }

  // Control+comma: the preferences.
  ASSERT_TRUE(press_key("ctrl+comma"));
  ASSERT_TRUE(wait_until([&] { return delegate->my_preference_controller != nullptr; }));
  EXPECT_EQ(preferences_made, 1);
  delegate->my_preference_controller->close();
  ASSERT_TRUE(wait_until([&] { return !delegate->my_preference_controller; }));
  ASSERT_TRUE(focus_window(list->view()));
  ASSERT_TRUE(wait_until([&] { return window->is_active() && list->view().has_focus(); }));

  // Control+F: the search box.
  ASSERT_TRUE(press_key("ctrl+f"));
  ASSERT_TRUE(wait_until([&] { return field().has_focus_within(); }));
  ASSERT_TRUE(press_key("Escape"));
  ASSERT_TRUE(wait_until([&] { return list->view().has_focus(); }));

  // F10: the menu bar; Escape closes it and the focus is back in the list.
  ASSERT_TRUE(press_key("F10"));
  ASSERT_TRUE(wait_until([&] { return menu_bar_open(GTK_WIDGET(window->gobj())); }));
  ASSERT_TRUE(press_key("Escape"));
  ASSERT_TRUE(wait_until([&] { return !menu_bar_open(GTK_WIDGET(window->gobj())); }));
  ASSERT_TRUE(wait_until([&] { return list->view().has_focus(); }));

  // Control+W: the main window closes, which hides it.
  ASSERT_TRUE(press_key("ctrl+w"));
  ASSERT_TRUE(wait_until([&] { return !window->get_visible(); }));
  EXPECT_TRUE(delegate->window);
}

TEST_F(MenuKeysWindowTest, AboutNovaShowsTheProgramsNameVersionLicenceAndIconOverTheWindow) {
  std::vector<MenuEntry> entries;
  collect_entries(G_MENU_MODEL(menu->main_menu->gobj()), entries, true);
  std::vector<std::string> about;
  for (MenuEntry& entry : entries) {
    if (entry.target) g_variant_unref(entry.target);
    if (entry.action == "app.about") about.push_back(entry.detailed);
  }
  ASSERT_EQ(about, std::vector<std::string>{"app.about"});
  // As the menu bar's entry does: the action looked up from the window.
  ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(window->gobj()), "app.about", nullptr));
  Gtk::AboutDialog* dialog = nullptr;
  ASSERT_TRUE(wait_until([&] {
    for (Gtk::AboutDialog* shown : toplevels<Gtk::AboutDialog>()) {
      if (shown->get_visible()) dialog = shown;
    }
    return dialog != nullptr;
  }));
  EXPECT_EQ(std::string(dialog->get_program_name()), nova::build::display_title);
  EXPECT_EQ(std::string(dialog->get_version()),
            std::string(nova::build::app_short_version) + " (" + nova::build::app_version + ")");
  EXPECT_EQ(dialog->get_license_type(), Gtk::License::CUSTOM);
  EXPECT_EQ(std::string(dialog->get_license()), nova::build::app_license);
  EXPECT_EQ(std::string(dialog->get_logo_icon_name()), nova::build::app_id);
  EXPECT_EQ(dialog->get_transient_for(), window);

  // Asked again while open: the same window.
  ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(window->gobj()), "app.about", nullptr));
  std::size_t shown_count = 0;
  for (Gtk::AboutDialog* shown : toplevels<Gtk::AboutDialog>()) shown_count += shown->get_visible() ? 1 : 0;
  EXPECT_EQ(shown_count, 1u);
  dialog->close();
  EXPECT_TRUE(wait_until([&] { return !dialog->get_visible(); }));
}

TEST_F(MenuKeysWindowTest, KeysTypedIntoTheSearchBoxAreTextAndEscapeLeavesIt) {
  manager->select_threads({thread}, false);
  ASSERT_TRUE(press_key("ctrl+f"));
  ASSERT_TRUE(wait_until([&] { return field().has_focus_within(); }));
  for (const char* key : {"e", "a", "b"}) ASSERT_TRUE(press_key(key));
  ASSERT_TRUE(wait_until([&] { return field().get_text() == "eab"; }));
  ASSERT_TRUE(press_key("BackSpace"));
  ASSERT_TRUE(wait_until([&] { return field().get_text() == "ea"; }));
  ASSERT_TRUE(press_key("ctrl+BackSpace"));
  ASSERT_TRUE(wait_until([&] { return field().get_text().empty(); }));
  ASSERT_TRUE(press_key("x"));
  ASSERT_TRUE(wait_until([&] { return field().get_text() == "x"; }));
  nova::drain_main_queue();
  EXPECT_TRUE(ran.empty()) << "a key typed into the box ran " << vlm_action_type_text(ran.front());
  EXPECT_TRUE(shortcuts->ran.empty());

  // Escape: the box is emptied and the list has the focus, where BackSpace archives again.
  ASSERT_TRUE(press_key("Escape"));
  ASSERT_TRUE(wait_until([&] { return list->view().has_focus(); }));
  EXPECT_EQ(field().get_text(), "");
  EXPECT_FALSE(box->searching);
  // (The search let the selection go.)
  manager->select_threads({thread}, false);
  ASSERT_TRUE(wait_until([&] { return offers(vlm_action_type::archive); }));
  press("BackSpace");
  EXPECT_EQ(ran, std::vector<vlm_action_type>{vlm_action_type::archive});
}

}  // namespace


namespace {

TEST_F(MenuKeysWindowTest, TheApplicationsKeysWorkInItsOtherWindowsAndControlWClosesThem) {
  using Opener = void (VLMAppDelegate::*)();
  using Field = std::shared_ptr<VLMGenericWindowController> VLMAppDelegate::*;
  struct Case {
    const char* window;
    const char* frame_key;
    VLMAppDelegate::WindowFactory factory;
    Opener open;
    Field controller;
  };
  const Case cases[] = {
      {"Contacts", VLMAppDelegate::contact_frame_key, &VLMContactWindowController::make,
       &VLMAppDelegate::open_contacts_window, &VLMAppDelegate::my_contact_controller},
      {"Actions", VLMAppDelegate::action_frame_key, &VLMActionWindowController::make,
       &VLMAppDelegate::open_actions_window, &VLMAppDelegate::my_action_controller},
      {"Preferences", VLMAppDelegate::preference_frame_key, &VLMPreferenceWindowController::make,
       &VLMAppDelegate::preference_out, &VLMAppDelegate::my_preference_controller},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    nova::UserDefaults::standard().remove(c.frame_key);
    VLMAppDelegate::install_window_factory(c.frame_key, c.factory);
    ((*delegate).*c.open)();
    const std::shared_ptr<VLMGenericWindowController> opened = (*delegate).*c.controller;
    ASSERT_TRUE(opened && opened->window());
    Gtk::Window& shown = *opened->window();
    ASSERT_EQ(shown.get_title(), c.window);
    ASSERT_TRUE(wait_until([&] { return shown.get_mapped(); }));
    ASSERT_TRUE(focus_window(shown));
    ASSERT_TRUE(wait_until([&] { return shown.is_active(); }));

    // A key of the Messages menu: no composer is in front, so its thread command runs.
    press("<Control><Alt>r");
    EXPECT_EQ(ran, std::vector<vlm_action_type>{vlm_action_type::refresh_inbox_action});
    EXPECT_TRUE(shortcuts->ran.empty()) << "the main window's single keys stay in the main window";

    // Control+comma: the preferences, or the same preferences window again.
    ASSERT_TRUE(press_key("ctrl+comma"));
    ASSERT_TRUE(wait_until([&] { return delegate->my_preference_controller != nullptr; }));
    if (delegate->my_preference_controller != opened) {
      delegate->my_preference_controller->close();
      ASSERT_TRUE(wait_until([&] { return !delegate->my_preference_controller; }));
      ASSERT_TRUE(focus_window(shown));
      ASSERT_TRUE(wait_until([&] { return shown.is_active(); }));
    }

    // Control+W: the window closes and the delegate lets it go.
    ASSERT_TRUE(press_key("ctrl+w"));
    EXPECT_TRUE(wait_until([&] { return !((*delegate).*c.controller); }));
  }
  EXPECT_EQ(preferences_made, 2) << "once from the contacts and once from the actions window";
  EXPECT_TRUE(window->get_visible()) << "the main window stays";
}

}  // namespace

// The application menu over the two-account store: a menu of its own with its actions in a
// plain action group (as the application's "app." actions), a selection of its own, a
// composer stand-in that can be put in front, and every command it runs recorded.
#pragma once

#include "Actions/Menus/VLMActionMenuItems.h"
#include "Shell/Menus/VLMAppMenu.h"
#include "Shell/Menus/VLMMenuBar.h"
#include "Platform/System/UserDefaults.h"
#include "Store/TwoAccountsFixture.h"
#include "support/TestFolders.h"

#include <gio/gio.h>
#include <giomm/init.h>
#include <giomm/simpleactiongroup.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A composer window's controller that records what it is asked.
class AppMenuComposerStandIn : public VLMComposerContentController {
 public:
  // With these starting values there is a message but can_send() is false, until a test sets
  // recipients.
  bool message = true;
  bool recipients = false;
  bool archivable = false;
  bool forced = false;
  // The requests in the order they came, as short texts such as "send 1", so a test can compare
  // the whole list.
  std::vector<std::string> calls;
  VLMLocalMessageInfo saved_flags;

  bool has_composer_message() const override { return message; }
  bool can_send() const override { return message && recipients; }
  bool can_send_and_archive() const override { return message && archivable; }
  void set_modified(bool flag) override { calls.push_back(flag ? "modified" : "unmodified"); }
  void composer_send(std::int16_t send_archive) override { calls.push_back("send " + std::to_string(send_archive)); }
  void save_draft(std::function<void(VLMLocalMessageInfo&)> prepare) override {
    // The flags start at 9, which is neither on nor off, so after prepare has run a test can tell
    // a flag that was set to 0 from one that was left alone.
    saved_flags.include_attachments = saved_flags.delete_local = saved_flags.send_archive = saved_flags.end_editing = 9;
    prepare(saved_flags);
    calls.push_back("save");
  }
  void attach_file() override { calls.push_back("attach"); }
  bool force_closing() const override { return forced; }
  void set_force_closing(bool flag) override { forced = flag; }
  Gtk::Widget* editor_widget() override { return nullptr; }
};

// One entry of a menu as the user sees it.
struct AppMenuEntry {
  // Read from the decoded target and not from the label, so tests can find an entry whatever its
  // text is.
  vlm_action_type type = vlm_action_type::none;  // from the target; none without one
  std::string label;
  std::string action;  // without "app."
  std::vector<std::string> ids;
  bool enabled = false;
  bool has_submenu = false;
  bool separator = false;
};

class AppMenuFixture : public VLMTwoAccountsFixture {
 protected:
  using T = vlm_action_type;

  void SetUp() override {
    VLMTwoAccountsFixture::SetUp();
    // The fixture starts no application, so giomm has to be initialised here before its objects
    // are made.
    Gio::init();
    group = Gio::SimpleActionGroup::create();
    account_manager = std::make_shared<VLMAccountManager>(defaults);
    menu = std::make_shared<VLMAppMenu>();
    menu->account_manager = account_manager;
    menu->defaults = &defaults;
    // Looks at the member on each call, so a test can put the composer in front or take it away
    // after SetUp.
    menu->frontmost_composer = [this] { return composer_in_front; };
    // Both hooks only record. A command chosen in a test changes nothing in the store, and the
    // test looks at what would have been run.
    menu->run_action = [this](VLMActionCommand command) { commands.push_back(std::move(command)); };
    menu->run = [this](std::shared_ptr<VLMRunActionInfo> request) { requests.push_back(std::move(request)); };
    bar = VLMMenuBar::main_menu();
    // Comes last, when the menu has its account manager, defaults and hooks.
    menu->setup(bar, VLMMenuActionMap(group, "app"));
  }

  // The selection of the account manager.
  void select(const std::vector<VLMThread>& threads) {
    // Replaces the earlier selection; an empty list leaves nothing selected.
    account_manager->my_selected_threads.clear();
    for (const VLMThread& thread : threads) account_manager->my_selected_threads.emplace_back(thread);
  }

  void select(const std::vector<nova::data::ObjectId>& ids) {
    // The ids are turned into threads and handed to the other overload before the read ends, as
    // the objects come from its transaction.
    stack->perform_read([&](Transaction& t) {
      std::vector<VLMThread> threads;
      for (const auto& id : ids) threads.emplace_back(t.object(id));
      select(threads);
    });
  }

  // The selected folder of the account manager.
  void select_folder(const Box& box, folder_type type) {
    account_manager->my_selected_folder =
        stack->perform_read([&](Transaction& t) { return VLMFolderRef(box.folder(t, type)); });
  }

  // The pointer is borrowed from the group member, so callers must not release it.
  GActionGroup* actions() const { return G_ACTION_GROUP(group->gobj()); }
  bool enabled(const std::string& action) const { return g_action_group_get_action_enabled(actions(), action.c_str()); }
  // Gives no value for an action without a state, which is a plain command and not a check item. A
  // state that is not a boolean counts as unchecked.
  std::optional<bool> checked(const std::string& action) const {
    GVariant* state = g_action_group_get_action_state(actions(), action.c_str());
    if (!state) return std::nullopt;
    const bool on = g_variant_is_of_type(state, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(state);
    g_variant_unref(state);
    return on;
  }

  // The item at the index of a menu model.
  AppMenuEntry entry_of(GMenuModel* model, int index) const {
    AppMenuEntry entry;
    gchar* text = nullptr;
    // GLib hands out a copy of the text, which has to be freed. Without the attribute the pointer
    // stays null, and g_free accepts that.
    if (g_menu_model_get_item_attribute(model, index, G_MENU_ATTRIBUTE_LABEL, "s", &text)) entry.label = text;
    g_free(text);
    gchar* action = nullptr;
    if (g_menu_model_get_item_attribute(model, index, G_MENU_ATTRIBUTE_ACTION, "s", &action)) {
      entry.action = action;
      // The group knows its actions by their bare names, so the prefix has to go before the
      // enabled state is looked up.
      if (entry.action.rfind("app.", 0) == 0) entry.action.erase(0, 4);
      entry.enabled = enabled(entry.action);
    } else {
      entry.enabled = true;  // an entry without action (a submenu) can always be opened
    }
    g_free(action);
    // The VariantBase takes over the reference returned here, so there is no unref. A target that
    // cannot be decoded leaves the type at none and the ids empty.
    if (GVariant* target = g_menu_model_get_item_attribute_value(model, index, G_MENU_ATTRIBUTE_TARGET, nullptr)) {
      if (auto decoded = VLMActionUtility::menu_target(Glib::VariantBase(target))) {
        entry.type = decoded->action_type;
        entry.ids = decoded->ids;
      }
    }
    if (GMenuModel* submenu = g_menu_model_get_item_link(model, index, G_MENU_LINK_SUBMENU)) {
      entry.has_submenu = true;
      g_object_unref(submenu);
    }
    if (GMenuModel* section = g_menu_model_get_item_link(model, index, G_MENU_LINK_SECTION)) {
      // A section without items is what this counts as a separator; an item that links no section
      // is never one.
      entry.separator = g_menu_model_get_n_items(section) == 0;
      g_object_unref(section);
    }
    return entry;
  }
  // The entries of a menu of sections, each section's entries in a list of its own.
  std::vector<std::vector<AppMenuEntry>> sections_of(const Glib::RefPtr<Gio::MenuModel>& model) const {
    std::vector<std::vector<AppMenuEntry>> sections;
    GMenuModel* top = G_MENU_MODEL(model->gobj());
    for (int s = 0; s < g_menu_model_get_n_items(top); ++s) {
      GMenuModel* section = g_menu_model_get_item_link(top, s, G_MENU_LINK_SECTION);
      // An item that is not a section is left out, while an empty section still adds an empty
      // list.
      if (!section) continue;
      sections.emplace_back();
      for (int i = 0; i < g_menu_model_get_n_items(section); ++i) sections.back().push_back(entry_of(section, i));
      g_object_unref(section);
    }
    return sections;
  }
  // Drops the borders between sections but keeps the order of the entries.
  std::vector<AppMenuEntry> entries_of(const Glib::RefPtr<Gio::MenuModel>& model) const {
    std::vector<AppMenuEntry> all;
    for (auto& section : sections_of(model)) all.insert(all.end(), section.begin(), section.end());
    return all;
  }
  // The entries of a plain menu (a folder submenu).
  std::vector<AppMenuEntry> items_of(const Glib::RefPtr<Gio::MenuModel>& model) const {
    std::vector<AppMenuEntry> all;
    GMenuModel* top = G_MENU_MODEL(model->gobj());
    // Reads only the top level: a submenu shows up as one entry, and its own items are not listed.
    for (int i = 0; i < g_menu_model_get_n_items(top); ++i) all.push_back(entry_of(top, i));
    return all;
  }
  // The entry of the type, or none.
  static std::optional<AppMenuEntry> find(const std::vector<AppMenuEntry>& entries, T type) {
    // With several entries of the type, the first one wins.
    for (const AppMenuEntry& entry : entries) {
      if (entry.type == type) return entry;
    }
    return std::nullopt;
  }
  static std::optional<AppMenuEntry> find_label(const std::vector<AppMenuEntry>& entries, const std::string& label) {
    for (const AppMenuEntry& entry : entries) {
      if (entry.label == label) return entry;
    }
    return std::nullopt;
  }
  static std::vector<T> types_of(const std::vector<AppMenuEntry>& entries) {
    std::vector<T> types;
    for (const AppMenuEntry& entry : entries) types.push_back(entry.type);
    return types;
  }
  static std::vector<std::string> labels_of(const std::vector<AppMenuEntry>& entries) {
    std::vector<std::string> labels;
    for (const AppMenuEntry& entry : entries) labels.push_back(entry.label);
    return labels;
  }

  // Chooses the entry as GTK does: its action with its target.
  void choose(const AppMenuEntry& entry, GMenuModel* model = nullptr, int index = -1) {
    // Without a model the action is activated with no target. With one, the target is read again
    // from the item, since the entry keeps only its decoded form, and the reference is released
    // after the call.
    GVariant* target = nullptr;
    if (model) target = g_menu_model_get_item_attribute_value(model, index, G_MENU_ATTRIBUTE_TARGET, nullptr);
    g_action_group_activate_action(actions(), entry.action.c_str(), target);
    if (target) g_variant_unref(target);
  }
  // Chooses the entry of the type in the menu of sections.
  void choose_type(const Glib::RefPtr<Gio::MenuModel>& model, T type) {
    // Activates the first match only. A disabled entry is activated too, but its action then runs
    // nothing, so a test sees no command. Finding no entry is recorded as a failure without ending
    // the test.
    GMenuModel* top = G_MENU_MODEL(model->gobj());
    for (int s = 0; s < g_menu_model_get_n_items(top); ++s) {
      GMenuModel* section = g_menu_model_get_item_link(top, s, G_MENU_LINK_SECTION);
      if (!section) continue;
      for (int i = 0; i < g_menu_model_get_n_items(section); ++i) {
        AppMenuEntry entry = entry_of(section, i);
        if (entry.type == type) {
          choose(entry, section, i);
          g_object_unref(section);
          return;
        }
      }
      g_object_unref(section);
    }
    ADD_FAILURE() << "no entry " << vlm_action_type_text(type);
  }

  VLMFolder label(Transaction& t, const Box& box, const std::string& path) {
    // The folder is made in the caller's transaction and gets its label id from the path: "Work"
    // gives "Label_Work".
    VLMFolder folder = VLMFolder::create(t);
    folder.set_folderType(raw_value(folder_type::generic));
    folder.set_gmailLabelId("Label_" + path);
    folder.set_path(path);
    folder.set_account(box.in(t));
    return folder;
  }

  // The order of these members matters: the defaults file lies in the scratch folder, and the menu
  // and the account manager use the defaults, so each is declared after what it needs and
  // destroyed before it.
  nova::test::ScratchFolder scratch;
  nova::UserDefaults defaults{scratch / "defaults.ini"};
  std::shared_ptr<VLMAccountManager> account_manager;
  Glib::RefPtr<Gio::SimpleActionGroup> group;
  std::shared_ptr<VLMAppMenu> menu;
  Glib::RefPtr<Gio::Menu> bar;
  std::shared_ptr<AppMenuComposerStandIn> composer = std::make_shared<AppMenuComposerStandIn>();
  // Null at first, meaning that no composer is in front; a test assigns composer to change that.
  std::shared_ptr<VLMComposerContentController> composer_in_front;
  std::vector<VLMActionCommand> commands;
  std::vector<std::shared_ptr<VLMRunActionInfo>> requests;
};

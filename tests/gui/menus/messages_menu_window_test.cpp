// The Messages menu of the menu bar, opened over an application window that lists a store's
// threads with two of them selected. The menu follows the account manager's selection by
// itself; the screen with the menu open is saved into the artifacts as messages-menu.png.
#include "Actions/Menus/VLMActionMenuItems.h"
#include "Shell/Menus/VLMAppMenu.h"
#include "Platform/System/UserDefaults.h"
#include "Store/TwoAccountsFixture.h"
#include "guisupport/GuiTest.h"
#include "support/TestFolders.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/popover.h>

#include <string>
#include <vector>

using namespace nova::test;

namespace {

// The widgets below `widget` (itself included), depth first.
void collect_widgets(GtkWidget* widget, std::vector<GtkWidget*>& found) {
  found.push_back(widget);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    collect_widgets(child, found);
  }
}

// The pop-over of the menu bar's item titled `title`.
GtkWidget* menu_bar_popover(GtkWidget* window, const std::string& title) {
  std::vector<GtkWidget*> all;
  collect_widgets(window, all);
  for (GtkWidget* widget : all) {
    if (std::string(G_OBJECT_TYPE_NAME(widget)) != "GtkPopoverMenuBarItem") continue;
    GtkWidget* popover = nullptr;
    bool titled = false;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
      if (GTK_IS_LABEL(child) && title == gtk_label_get_text(GTK_LABEL(child))) titled = true;
      if (GTK_IS_POPOVER(child)) popover = child;
    }
    if (titled) return popover;
  }
  return nullptr;
}

// A picture of the whole screen (the menu is a window of its own above the application's).
bool save_screen(const std::filesystem::path& file) {
  const std::string target = file.string();
  const char* argv[] = {"import", "-window", "root", target.c_str(), nullptr};
  int status = 0;
  if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                    &status, nullptr)) {
    return false;
  }
  return g_spawn_check_wait_status(status, nullptr) && std::filesystem::exists(file);
}

// A composer whose message has a recipient.
class WindowTestComposer : public VLMComposerContentController {
 public:
  bool has_composer_message() const override { return true; }
  bool can_send() const override { return true; }
  bool can_send_and_archive() const override { return false; }
  void set_modified(bool) override {}
  void composer_send(std::int16_t) override {}
  void save_draft(std::function<void(VLMLocalMessageInfo&)>) override {}
  void attach_file() override {}
  bool force_closing() const override { return false; }
  void set_force_closing(bool) override {}
  Gtk::Widget* editor_widget() override { return nullptr; }
};

class MessagesMenuWindowTest : public VLMTwoAccountsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    VLMTwoAccountsFixture::SetUp();
    application = Gtk::Application::create("org.novamail.NovaMenusTest", Gio::Application::Flags::NON_UNIQUE);
    ASSERT_TRUE(application->register_application());
    account_manager = std::make_shared<VLMAccountManager>(defaults);
    menu = std::make_shared<VLMAppMenu>();
    menu->account_manager = account_manager;
    menu->defaults = &defaults;
    // The composer is in front while the focus is in its field.
    menu->frontmost_composer = [this]() -> std::shared_ptr<VLMComposerContentController> {
      Gtk::Widget* focus = window ? window->get_focus() : nullptr;
      const bool in_field = focus && composer_field && (focus == composer_field || focus->is_ancestor(*composer_field));
      return in_field ? composer : nullptr;
    };
    menu->run_action = [this](VLMActionCommand command) { commands.push_back(std::move(command)); };
  }
  void TearDown() override {
    if (window) window->destroy();
    delete window;
    VLMTwoAccountsFixture::TearDown();
  }

  nova::test::ScratchFolder scratch;
  nova::UserDefaults defaults{scratch / "defaults.ini"};
  Glib::RefPtr<Gtk::Application> application;
  std::shared_ptr<VLMAccountManager> account_manager;
  std::shared_ptr<VLMAppMenu> menu;
  std::vector<VLMActionCommand> commands;
  Gtk::ApplicationWindow* window = nullptr;
  Gtk::Entry* composer_field = nullptr;
  std::shared_ptr<WindowTestComposer> composer = std::make_shared<WindowTestComposer>();

  bool app_action_enabled(const char* name) {
    return g_action_group_get_action_enabled(G_ACTION_GROUP(application->gobj()), name);
  }
};

// Whether the menu's sections hold an entry whose target is of the type.
bool menu_offers(const Glib::RefPtr<Gio::Menu>& menu, vlm_action_type type) {
  GMenuModel* top = G_MENU_MODEL(menu->gobj());
  bool found = false;
  for (int s = 0; s < g_menu_model_get_n_items(top) && !found; ++s) {
    GMenuModel* section = g_menu_model_get_item_link(top, s, G_MENU_LINK_SECTION);
    if (!section) continue;
    for (int i = 0; i < g_menu_model_get_n_items(section) && !found; ++i) {
      if (GVariant* target = g_menu_model_get_item_attribute_value(section, i, G_MENU_ATTRIBUTE_TARGET, nullptr)) {
        const auto decoded = VLMActionUtility::menu_target(Glib::VariantBase(target));
        found = decoded && decoded->action_type == type;
      }
    }
    g_object_unref(section);
  }
  return found;
}

TEST_F(MessagesMenuWindowTest, TheMessagesMenuOpensOverAWindowWithASelection) {
  VLMThreadRefs threads;
  stack->perform_sync([&](Transaction& t) {
    for (int i = 0; i < 3; ++i) threads.emplace_back(add_thread(t, alice, {folder_type::inbox}, i == 1, 3));
  });
  menu->setup(application);

  window = new Gtk::ApplicationWindow(application);
  window->set_title("Messages menu");
  window->set_show_menubar(true);  // gtkmm's windows start without it
  window->set_default_size(720, 420);
  auto* list = Gtk::make_managed<Gtk::ListBox>();
  list->set_selection_mode(Gtk::SelectionMode::MULTIPLE);
  for (const char* subject : {"Quarterly figures", "Lunch on Friday?", "Your invoice"}) {
    auto* row = Gtk::make_managed<Gtk::Label>(subject);
    row->set_xalign(0);
    row->set_margin(8);
    list->append(*row);
  }
  list->select_row(*list->get_row_at_index(0));
  list->select_row(*list->get_row_at_index(1));
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  box->append(*list);
  composer_field = Gtk::make_managed<Gtk::Entry>();
  composer_field->set_placeholder_text("A composer's field");
  box->append(*composer_field);
  window->set_child(*box);
  window->present();
  ASSERT_TRUE(wait_until([&] { return window->get_mapped() && window->get_width() > 0; }));

  // The list's selection reaches the account manager, and the menu follows on its own.
  EXPECT_FALSE(menu_offers(menu->messages_menu(), vlm_action_type::mark_as_read));
  account_manager->select_threads({threads[0], threads[1]}, false);
  ASSERT_TRUE(wait_until([&] { return menu_offers(menu->messages_menu(), vlm_action_type::mark_as_read); }));
  EXPECT_TRUE(menu_offers(menu->messages_menu(), vlm_action_type::toggle_quote));

  // Its key equivalents are the application's accelerators of its entries.
  const std::vector<Glib::ustring> refresh = application->get_actions_for_accel("<Control><Alt>r");
  ASSERT_EQ(refresh.size(), 1u);
  EXPECT_EQ(refresh[0].find("app.messages-menu("), 0u) << refresh[0];
  EXPECT_EQ(application->get_actions_for_accel("<Control>bracketleft").size(), 1u);
  // Single keys stay the single-key shortcuts', Control+BackSpace the text fields' own.
  EXPECT_TRUE(application->get_actions_for_accel("p").empty());
  EXPECT_TRUE(application->get_actions_for_accel("BackSpace").empty());
  EXPECT_TRUE(application->get_actions_for_accel("<Control>BackSpace").empty());

  // The focus moving into a composer's field puts the composer in front: the menu follows.
  list->grab_focus();
  ASSERT_TRUE(wait_until([&] { return app_action_enabled("messages-menu"); }));
  EXPECT_FALSE(app_action_enabled("composer-save-draft"));
  composer_field->grab_focus();
  ASSERT_TRUE(wait_until([&] { return app_action_enabled("composer-save-draft"); }));
  EXPECT_TRUE(app_action_enabled("composer-send-message"));
  EXPECT_FALSE(app_action_enabled("composer-send-and-archive"));
  EXPECT_FALSE(app_action_enabled("messages-menu"));
  list->grab_focus();
  ASSERT_TRUE(wait_until([&] { return app_action_enabled("messages-menu"); }));

  GtkWidget* popover = nullptr;
  ASSERT_TRUE(wait_until([&] { return (popover = menu_bar_popover(GTK_WIDGET(window->gobj()), "Messages")) != nullptr; }));
  gtk_popover_popup(GTK_POPOVER(popover));
  ASSERT_TRUE(wait_until([&] { return gtk_widget_get_mapped(popover) && gtk_widget_get_height(popover) > 100; }));
  ASSERT_TRUE(wait_frames(*Glib::wrap(popover), 3));
  const auto shot = artifact("messages-menu.png");
  ASSERT_TRUE(save_screen(shot));
  EXPECT_GT(picture_variety(shot), 0.05);
  gtk_popover_popdown(GTK_POPOVER(popover));
}

}  // namespace

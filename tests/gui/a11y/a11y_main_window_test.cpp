// The main window with its real toolbar, search box, folders sidebar and thread list over a store
// of three Inbox threads, read over AT-SPI: every toolbar button and the search field carry
// names, the sidebar and the list show as a tree and a list that announce their selected folder
// and row, and a Down key typed into the list moves the announcement to the next row.
#include "AccessibleTree.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "App/Interface/VLMInterface.h"
#include "App/Main/VLMMainPaneFactories.h"
#include "App/Main/VLMMainToolBar.h"
#include "App/Main/VLMMainViewController.h"
#include "App/Main/VLMMainWindow.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "List/MessageList/VLMMessageListPane.h"
#include "List/Search/VLMSearchFieldViewController.h"
#include "List/Search/VLMSearchHelperServices.h"
#include "List/Sidebar/VLMFolderViewController.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/UI/Resources.h"
#include "List/MessageList/MessageListStandIns.h"
#include "Store/TwoAccountsFixture.h"
#include "Toolkit/Appearance/VLMColorManager.h"
#include "Toolkit/Layer/OVLNSControllerView.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace nova::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The search box's helper without a search engine behind it.
class NoSearches : public VLMSearchHelperServices {
 public:
  explicit NoSearches(std::shared_ptr<VLMAccountManager> manager) : manager_(std::move(manager)) {}
  VLMShadowRef<VLMFolder> selected_folder() override { return manager_->my_selected_folder; }
  void search(const std::shared_ptr<VLMSearchInfo>&, VLMActionManager::SearchCompletion) override {}
  void clean_search(std::int64_t, bool, VLMActionManager::CleanCompletion) override {}

 private:
  std::shared_ptr<VLMAccountManager> manager_;
};

struct Row {
  const char* sender;
  const char* subject;
  bool unread;
  bool starred;
};
// Oldest first: the list shows them the other way round.
constexpr Row rows[] = {
    {"Chiara Rossi", "Trip photos", false, false},
    {"Bruno Diaz", "Lunch on Friday?", true, true},
    {"Ann Lee", "Quarterly figures", false, false},
};

class AccessibleMainWindow : public VLMTwoAccountsFixture {
 protected:
  void SetUp() override {
    VLMTwoAccountsFixture::SetUp();
    // No sender pictures.
    preferences.values = {{"pref_show_icons", VLMPreferenceValue(std::int64_t{0})}};
    ASSERT_TRUE(gtk_ready()) << "no display";
    nova::ui::register_resources();
    VLMColorManager::shared().set_light_palette();
    VLMConfig::shared().environment.reset();
    stack->perform_sync([&](Transaction& t) {
      // As the folder sync leaves Alice's folders: shown in the sidebar, the Inbox with its total.
      for (const auto& [type, id] : alice.folders) VLMFolder(t.object(id)).set_folder_visible(1);
      alice.folder(t, folder_type::inbox).set_gmailThreadsTotal(3);
      int i = 0;
      for (const Row& row : rows) {
        VLMThread thread = add_thread(t, alice, {folder_type::inbox}, row.unread);
        VLMMessage message = thread.messages().front();
        VLMAddress from = VLMAddress::create(t);
        from.set_fullName(std::string(row.sender));
        from.set_mail("sender" + std::to_string(i++) + "@example.com");
        message.set_from(from);
        message.set_subject(std::string(row.subject));
        message.set_starred(row.starred ? 1 : 0);
      }
    });
    manager = std::make_shared<VLMAccountManager>(defaults);

    const VLMMessageListServices list_services = quiet_list_services(manager, preferences, center, stack);
    nova::app::install_main_pane_factories({
        .sidebar =
            [this] {
              VLMSidebarServices services;
              services.account_manager = manager;
              services.stack = stack;
              return sidebar = VLMFolderViewController::make(services);
            },
        .list = [this, list_services] { return list = std::make_shared<VLMMessageListPane>(list_services); },
        .search_box =
            [this] { return std::make_shared<VLMSearchFieldViewController>(manager, std::make_shared<NoSearches>(manager)); },
    });
    window = std::make_unique<VLMMainWindow>(Glib::RefPtr<Gtk::Application>());
    window->set_default_size(1280, 700);
    window->set_toolbar(VLMMainToolBar::make(*window, nullptr));
    controller = std::make_shared<VLMMainViewController>(interface);
    window->set_content_view_controller(controller);
    window->present();
    ASSERT_TRUE(list && sidebar);
    host = list->host_view();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(wait_until([&] { return host->get_mapped() && host->get_height() > 0; }));
    controller->start();
    manager->select_folder(
        stack->perform_read([&](Transaction& t) { return VLMFolderRef(alice.folder(t, folder_type::inbox)); }), false);
    ASSERT_TRUE(wait_until([&] { return table().number_of_rows == 3; }));
    ASSERT_TRUE(wait_until([&] { return table().selected_rows == std::set<std::int64_t>{0}; }));
  }
  void TearDown() override {
    if (window) window->destroy();
    window.reset();
    controller.reset();
    list.reset();
    sidebar.reset();
    manager.reset();
    nova::app::install_main_pane_factories({});
    VLMTwoAccountsFixture::TearDown();
  }

  OVLTableView& table() { return *static_cast<VLMMessageViewController&>(*list).table_view(); }

  nova::UserDefaults defaults{folder.path() / "defaults.ini"};
  nova::test::MapPreferences preferences;
  nova::NotificationCenter center;
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<VLMInterface> interface = std::make_shared<VLMInterface>();
  std::shared_ptr<VLMFolderViewController> sidebar;
  std::shared_ptr<VLMMessageListPane> list;
  std::unique_ptr<VLMMainWindow> window;
  std::shared_ptr<VLMMainViewController> controller;
  OVLNSControllerView* host = nullptr;
};

TEST_F(AccessibleMainWindow, ControlsHaveNamesAndTheListAnnouncesTheRowAKeySelects) {
  AccessibleTree tree = AccessibleTree::read();
  ASSERT_FALSE(tree.nodes().empty()) << tree.dump();

  // No control is left without a name (or named by its widget class).
  EXPECT_TRUE(tree.unnamed_controls().empty()) << tree.dump();
  // The image buttons are named and titled by their actions; the search field is named.
  for (const char* name : {"Compose New Message", "Reply", "Archive", "Trash", "Feedback", "Slack", "Localize"}) {
    EXPECT_TRUE(tree.find("push button", name)) << name << "\n" << tree.dump();
  }
  EXPECT_EQ(window->toolbar()->item_widget("reply")->get_tooltip_text(), "Reply");
  EXPECT_TRUE(tree.find("text", "Search")) << tree.dump();

  // The sidebar tells the selected folder, the list its selected (newest) row.
  const auto folders = tree.with_role("tree");
  ASSERT_EQ(folders.size(), 1u) << tree.dump();
  EXPECT_EQ(folders[0].name, "Inbox") << tree.dump();
  EXPECT_EQ(folders[0].description, "3 threads, alice@example.com");
  auto threads = tree.with_role("list");
  ASSERT_EQ(threads.size(), 1u) << tree.dump();
  EXPECT_EQ(threads[0].name, "Ann Lee, Quarterly figures");
  EXPECT_THAT(threads[0].description, Not(HasSubstr("Unread")));

  // A real Down key in the list selects the next row: the list announces it, with its states.
  ASSERT_TRUE(focus_window(*host));
  ASSERT_TRUE(wait_until([&] { return window->is_active(); }));
  host->grab_focus();
  ASSERT_TRUE(wait_until([&] { return host->has_focus(); }));
  ASSERT_TRUE(press_key("Down"));
  ASSERT_TRUE(wait_until([&] { return table().selected_rows == std::set<std::int64_t>{1}; }));
  tree = AccessibleTree::read();
  threads = tree.with_role("list");
  ASSERT_EQ(threads.size(), 1u) << tree.dump();
  EXPECT_EQ(threads[0].name, "Bruno Diaz, Lunch on Friday?");
  EXPECT_THAT(threads[0].description, HasSubstr("Unread"));
  EXPECT_THAT(threads[0].description, HasSubstr("Starred"));
}

}  // namespace

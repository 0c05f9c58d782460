// The folders sidebar itself in a window over a store: the unified account, A and B, with A's
// Inbox selected. A is open with its Inbox highlighted, B and the unified account collapsed; the
// picture goes to the test artifacts as sidebar.png.
#include "Accounts/Manager/VLMAccountManager.h"
#include "List/Sidebar/OVLAccountFoldersWrapperController.h"
#include "List/Sidebar/OVLFolderTableCellView.h"
#include "List/Sidebar/VLMFolderViewController.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Setup/VLMStoreStack.h"
#include "Toolkit/Appearance/VLMColorManager.h"
#include "Toolkit/Appearance/VLMDarkMode.h"
#include "Toolkit/Layer/OVLNSControllerView.h"
#include "Toolkit/Layer/OVLViewControllerView.h"
#include "guisupport/GuiTest.h"
#include "support/FakeColorScheme.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

using namespace nova::test;

namespace {

// Builds a store with three accounts in a scratch folder, selects an Inbox through the account
// manager and shows the folders sidebar over them in a real window. Accounts are written in
// transactions and passed on as references, which later reads resolve again. The test waits until
// layout and animations have settled, then checks the accordion's frames, the highlighted row and
// a saved picture. Store, default stack and selection must be in place before the sidebar is made,
// and TearDown takes things apart from the window inwards.
class FoldersSidebarWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    // The source is replaced before start, so the colours follow the fixture's scheme and not the
    // desktop's setting.
    VLMDarkMode::shared().set_source(std::make_unique<FakeColorScheme>(scheme));
    VLMDarkMode::shared().start();
    VLMColorManager::shared().connect(VLMDarkMode::shared());
    nova::data::StoreKey key;
    key.fill(0x5A);
    stack = vlm_open_store_stack(scratch.path() / "NovaOSX.sqlite", std::make_shared<nova::data::FixedKeyProvider>(key));
    // The default stack is shared by the whole process, so TearDown sets it back to null for the
    // tests that follow.
    nova::data::Stack::set_default_stack(stack);
    manager = std::make_shared<VLMAccountManager>(defaults);

    // The orders -1, 1 and 2 put the accounts at accordion positions 0, 1 and 2, which the test
    // uses as indexes.
    add_account("all", -1, account_type::all, {{folder_type::inbox, 0, ""}, {folder_type::starred, 0, ""}});
    a = add_account("ada@example.com", 1, account_type::gmail,
                    {{folder_type::inbox, 12, ""},
                     {folder_type::starred, 0, ""},
                     {folder_type::sent, 3, ""},
                     {folder_type::trash, 0, ""},
                     {folder_type::all_mail, 0, ""},
                     {folder_type::generic, 4, "Clients"}});
    add_account("bob@example.com", 2, account_type::gmail, {{folder_type::inbox, 1234, ""}});
    manager->select_folder(inbox_of(a), false);
  }
  void TearDown() override {
    // Null when a test ended before making its window, for example when SetUp found no display.
    if (window) {
      // The view belongs to the sidebar, so it is taken out of the window before either of them
      // goes.
      window->unset_child();
      window->destroy();
    }
    sidebar.reset();
    manager.reset();
    nova::data::Stack::set_default_stack(nullptr);
  }

  struct FolderSeed {
    folder_type type;
    std::int64_t total;
    std::string path;
  };
  // Writes the account and its folders in one transaction, so no reader sees the account without
  // them. The result is a reference because the account object is tied to the transaction.
  VLMAccountRef add_account(const std::string& mail, int order, account_type type, std::vector<FolderSeed> folders) {
    return stack->perform_sync([&](nova::data::Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(mail);
      account.set_order(static_cast<std::int16_t>(order));
      account.set_accountType(raw_value(type));
      account.set_accountState(raw_value(account_state::enabled));
      for (const FolderSeed& seed : folders) {
        VLMFolder folder = VLMFolder::create(t);
        folder.set_account(account);
        folder.set_folderType(raw_value(seed.type));
        // An empty path becomes "F" and the type's raw number. Two folders of the same type in one
        // account would then share a path, so a repeated type needs a path of its own.
        folder.set_path(seed.path.empty() ? "F" + std::to_string(raw_value(seed.type)) : seed.path);
        folder.set_gmailThreadsTotal(seed.total);
        folder.set_folder_visible(1);
      }
      return VLMAccountRef(account);
    });
  }
  // Gives the first Inbox found, or an empty reference if the account has none; the accounts
  // seeded in SetUp all have one.
  VLMFolderRef inbox_of(const VLMAccountRef& account) {
    return nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) {
      for (const VLMFolder& folder : account.in(t).folders()) {
        if (folder.folderType() == raw_value(folder_type::inbox)) return VLMFolderRef(folder);
      }
      return VLMFolderRef();
    });
  }
  // An index past the end throws from at(), and an element of another type gives null.
  std::shared_ptr<OVLAccountFoldersWrapperController> element(std::size_t index) {
    return std::dynamic_pointer_cast<OVLAccountFoldersWrapperController>(
        sidebar->accordion_view()->element_wrappers.at(index)->element);
  }
  // True once all three sections exist and neither their views nor their rows are animating.
  // Before the sections are built the count differs, so the caller keeps waiting instead of taking
  // an empty accordion for a settled one.
  bool still() {
    auto& accordion = *sidebar->accordion_view();
    if (accordion.element_wrappers.size() != 3) return false;
    for (const auto& wrapper : accordion.element_wrappers) {
      auto shown = std::dynamic_pointer_cast<OVLAccountFoldersWrapperController>(wrapper->element);
      if (shown->view()->has_animations()) return false;
      for (const auto& row : shown->table_view->row_views) {
        if (row->has_animations()) return false;
      }
    }
    return true;
  }

  std::shared_ptr<FakeColorScheme::State> scheme = std::make_shared<FakeColorScheme::State>();
  // Declared before defaults and stack, whose files lie in this folder, so it is destroyed after
  // them.
  ScratchFolder scratch;
  nova::UserDefaults defaults{scratch.path() / "defaults.ini"};
  std::shared_ptr<nova::data::Stack> stack;
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<VLMFolderViewController> sidebar;
  std::unique_ptr<Gtk::Window> window;
  VLMAccountRef a;
};

TEST_F(FoldersSidebarWindow, AccountAIsOpenWithItsInboxHighlightedAndTheOthersCollapsed) {
  sidebar = VLMFolderViewController::make({manager, nullptr, stack});
  window = std::make_unique<Gtk::Window>();
  window->set_default_size(250, 600);
  window->set_child(sidebar->view());
  window->present();
  auto* host = sidebar->host_view();
  ASSERT_NE(host, nullptr);
  // The frames checked below are worked out from 250 by 600, so the sidebar is started only when
  // the host has exactly that size.
  ASSERT_TRUE(wait_until([&] { return host->get_mapped() && host->get_width() == 250 && host->get_height() == 600; }));
  sidebar->start();
  ASSERT_TRUE(wait_until([&] { return still(); }));

  auto& accordion = *sidebar->accordion_view();
  EXPECT_EQ(accordion.expanded_index, 1);
  EXPECT_FALSE(accordion.element_wrappers[0]->expanded_accorddion);
  EXPECT_FALSE(accordion.element_wrappers[2]->expanded_accorddion);
  // Each collapsed section is 36 high. The open one starts below the first at 36 and takes what
  // the two others leave, 600 - 72 = 528, so it ends at 564, where the last section begins.
  EXPECT_EQ(element(1)->view()->frame(), (nova::layer::Rect{0, 36, 250, 600 - 72}));
  EXPECT_EQ(element(2)->view()->frame(), (nova::layer::Rect{0, 600 - 36, 250, 36}));
  auto& opened = *element(1);
  EXPECT_EQ(opened.table_view->selected_rows, (std::set<std::int64_t>{0}));
  OVLFolderTableCellView* inbox = nullptr;
  // Finds the view by its row number, so the check does not depend on the order in which row views
  // are kept.
  for (const auto& row : opened.table_view->row_views) {
    if (row->row() == 0) inbox = dynamic_cast<OVLFolderTableCellView*>(row.get());
  }
  ASSERT_NE(inbox, nullptr);
  EXPECT_TRUE(inbox->selected);
  EXPECT_EQ(inbox->folder_label->text_layer->text(), "Inbox");
  // The thread total seeded for this Inbox in SetUp, shown as text.
  EXPECT_EQ(inbox->folder_counter->text_layer->text(), "12");

  const auto file = artifact("sidebar.png");
  // Waits for two frames first, so that the saved picture shows the settled state; if the wait
  // fails, nothing is saved.
  ASSERT_TRUE(wait_frames(*host, 2) && save_png(*host, file));
  Picture picture(file);
  ASSERT_EQ(picture.width(), 250);
  EXPECT_GT(picture_variety(file), 0.01) << "headers and rows drawn";
}

}  // namespace

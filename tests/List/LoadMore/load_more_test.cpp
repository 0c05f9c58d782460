// The load-more trigger over a store with a stand-in refresh cycle: the steps that stop a scroll,
// as a table of cases, the request it makes (with a search), its completion, and a layer table's
// scroll to its end.
#include "List/LoadMore/VLMLoadMore.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Setup/VLMStoreStack.h"
#include "Sync/support/StandInRefreshCycle.h"
#include "Toolkit/Table/TableRig.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class LoadMore : public nova::test::TableRig {
 protected:
  void SetUp() override {
    nova::data::StoreKey key;
    key.fill(0x5A);
    stack = vlm_open_store_stack(scratch.path() / "NovaOSX.sqlite", std::make_shared<nova::data::FixedKeyProvider>(key));
    nova::data::Stack::set_default_stack(stack);
    manager = std::make_shared<VLMAccountManager>(defaults);
  }
  void TearDown() override {
    trigger.reset();
    manager.reset();
    nova::drain_main_queue();
    nova::data::Stack::set_default_stack(nullptr);
  }

  // A folder at that path whose server total is `total`, with `stored` threads.
  VLMFolderRef folder(std::int64_t total, int stored, const std::string& path = "INBOX") {
    return stack->perform_sync([&](nova::data::Transaction& t) {
      VLMFolder made = VLMFolder::create(t);
      made.set_folderType(static_cast<std::int16_t>(folder_type::inbox));
      made.set_path(path);
      made.set_gmailThreadsTotal(total);
      for (int i = 0; i < stored; ++i) VLMThread::create(t).add_to_folders(made);
      return VLMFolderRef(made);
    });
  }
  std::shared_ptr<VLMLoadMore> make_trigger() {
    trigger = std::make_shared<VLMLoadMore>(VLMLoadMore::Services{manager, cycle.refresh(), stack});
    return trigger;
  }

  nova::test::LogCapture log;
  nova::test::ScratchFolder scratch;
  nova::UserDefaults defaults{scratch.path() / "defaults.ini"};
  std::shared_ptr<nova::data::Stack> stack;
  std::shared_ptr<VLMAccountManager> manager;
  nova::test::StandInRefreshCycle cycle;
  std::shared_ptr<VLMLoadMore> trigger;
};

std::vector<std::int64_t> rows(std::int64_t first, std::int64_t last) { return nova::test::TableRig::range(first, last); }

TEST_F(LoadMore, EachStepStopsTheScrollsItShouldAndOnlyTheRestAskForARefresh) {
  struct Counts {
    std::int64_t total;
    int stored;
  };
  const struct Case {
    const char* name;
    bool loading;
    double previous;
    double y;
    std::vector<std::int64_t> visible;
    std::int64_t number_of_rows;
    std::optional<Counts> folder;  // none: the list shows no folder
    bool asks;
    double remembered;
  } cases[] = {
      {"while a load more runs", true, 100, 200, rows(10, 19), 20, Counts{50, 20}, false, 100},
      {"no row on screen", false, 100, 200, {}, 0, Counts{50, 20}, false, 100},
      {"a scroll upward, remembered", false, 500, 400, rows(10, 19), 20, Counts{50, 20}, false, 400},
      {"the first scroll passes the direction test", false, -1.0, 0, rows(0, 9), 10, Counts{50, 10}, true, 0},
      {"a scroll downward", false, 100, 200, rows(10, 19), 20, Counts{50, 20}, true, 200},
      {"row count minus last visible row 10", false, 100, 200, rows(0, 9), 19, Counts{50, 19}, false, 200},
      {"row count minus last visible row 9", false, 100, 200, rows(0, 9), 18, Counts{50, 18}, true, 200},
      {"no folder", false, 100, 200, rows(10, 19), 20, std::nullopt, false, 200},
      {"everything stored", false, 100, 200, rows(10, 19), 20, Counts{20, 20}, false, 200},
      {"an empty folder, empty on the server", false, -1.0, 0, rows(0, 0), 1, Counts{0, 0}, false, 0},
      {"fewer on the server than stored", false, 100, 200, rows(10, 19), 20, Counts{15, 20}, true, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cycle.requests.clear();
    auto load = make_trigger();
    load->loading_more = c.loading;
    load->last_scroll_point = c.previous;
    if (c.folder) load->last_folder = folder(c.folder->total, c.folder->stored);
    load->load_more(c.visible, c.number_of_rows, c.y);
    EXPECT_EQ(cycle.requests.size(), c.asks ? 1u : 0u);
    EXPECT_EQ(load->loading_more, c.loading || c.asks);
    EXPECT_EQ(load->last_scroll_point, c.remembered);
  }
}

TEST_F(LoadMore, TheRequestIsALoadMoreOfTheSelectedFolderAndItsEndClearsTheStateEvenAfterAFailure) {
  const VLMFolderRef inbox = folder(80, 20, "INBOX");
  manager->select_folder(inbox, false);
  auto load = make_trigger();
  load->last_folder = inbox;
  load->load_more(rows(12, 19), 20, 300);
  ASSERT_EQ(cycle.requests.size(), 1u);
  const auto& request = *cycle.requests.front();
  EXPECT_EQ(request.folder.id(), inbox.id());
  EXPECT_FALSE(request.folder_type);
  EXPECT_FALSE(request.folder_type_account);
  EXPECT_FALSE(request.search_info);
  EXPECT_TRUE(request.load_more);
  EXPECT_FALSE(request.resync);
  EXPECT_NE(log.text().find("start load_more INBOX"), std::string::npos);

  load->load_more(rows(13, 19), 20, 330);  // while it runs
  EXPECT_EQ(cycle.requests.size(), 1u);
  EXPECT_EQ(load->last_scroll_point, 300);

  cycle.completions.front()(VLMError(data_error::missing_folder));
  EXPECT_TRUE(load->loading_more) << "cleared on the main queue";
  nova::drain_main_queue();
  EXPECT_FALSE(load->loading_more);
  EXPECT_NE(log.text().find("end load_more INBOX"), std::string::npos);
  load->load_more(rows(13, 19), 20, 330);  // the next scroll near the end tries again
  EXPECT_EQ(cycle.requests.size(), 2u);
}

TEST_F(LoadMore, ASearchIsCarriedWithTheSelectedFolderOrWithoutOneTheSearchsFolder) {
  const VLMFolderRef all_mail = folder(500, 40, "All Mail");
  const VLMFolderRef searched = folder(90, 30, "Work");
  VLMSearchInfo search;
  search.search_index = 7;
  search.search_string = "invoice";
  search.folder = VLMShadowRef<VLMFolder>(searched);
  for (bool selected : {true, false}) {
    SCOPED_TRACE(selected ? "a folder selected" : "none selected");
    manager->select_folder(selected ? all_mail : VLMFolderRef{}, false);
    cycle.requests.clear();
    auto load = make_trigger();
    load->last_folder = searched;
    load->last_search_info = search;
    load->load_more(rows(0, 5), 6, 0);
    ASSERT_EQ(cycle.requests.size(), 1u);
    const auto& request = *cycle.requests.front();
    ASSERT_TRUE(request.search_info);
    EXPECT_EQ(request.search_info->search_index, 7);
    EXPECT_EQ(request.search_info->search_string, "invoice");
    EXPECT_EQ(request.folder.id(), (selected ? all_mail : searched).id());
    EXPECT_TRUE(request.load_more);
  }
}

TEST_F(LoadMore, ALayerTableScrolledToItsLastRowsAsks) {
  make_table(380, 300, 30, 40);  // ten rows on screen
  table->reload_data();
  auto load = make_trigger();
  load->last_folder = folder(100, 40);
  load->load_more(*table, 0);
  EXPECT_TRUE(cycle.requests.empty()) << "rows 0 to 9 of 40";
  scroll_to(40 * 30 - 300);
  load->load_more(*table, offset());
  EXPECT_EQ(cycle.requests.size(), 1u) << "rows 30 to 39";
}

}  // namespace

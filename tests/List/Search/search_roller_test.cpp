// The server search's roller on scripted pages: how many pages a search fetches, where it stops,
// what a failing page leaves, and the bounds it hands each page.
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Store/DataOperationFixture.h"
#include "Sync/Download/VLMListThreadsMessagesOperation.h"
#include "Sync/Download/VLMListThreadsMessagesRollerOperation.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <gtest/gtest.h>

namespace {

// Plays scripted pages through the search's roller and checks how many it fetches, what it returns
// and what stays stored. For each round the scripted roller lets the real one configure a page,
// records that page for inspection, and runs a scripted page in its place. That page first answers
// with a list holding a token and a number of threads, then stores one thread and returns its
// elements. The roller goes on from token to token until enough threads are listed, a page is
// empty, no token is left or a page fails.
struct Page {
  std::optional<std::string> next_page_token;
  std::size_t threads = 0;
  bool fails = false;
  bool messages_list = false;  // answers as users.messages.list does (message mode)
};

class AnswerStep : public VLMBaseOperation {
 public:
  VLMValue value;
  void execute() override { finish(value, std::nullopt); }
};

// One page: its list answer, then a store step that keeps one thread for the page and gives one
// element per listed thread (or fails).
class ScriptedPage : public VLMOperation<VLMValueList> {
 public:
  Page script;
  std::size_t round = 0;
  void execute() override {
    auto list = std::make_shared<AnswerStep>();
    if (script.messages_list) {
      VLMGmailMessageList answer;
      answer.next_page_token = script.next_page_token;
      list->value = answer;
    } else {
      VLMGmailThreadList answer;
      // The threads are left blank, since just their number matters to the roller here.
      answer.threads.resize(script.threads);
      answer.next_page_token = script.next_page_token;
      list->value = answer;
    }
    auto store = std::make_shared<VLMDataOperation<VLMValueList>>();
    // Copies the script and the round into the block, so it does not depend on the page object
    // still being there when it runs.
    store->data_block = [script = script, round = round](nova::data::Transaction& t) {
      // Thrown before the thread is created, so a failing page leaves nothing of its own in the
      // store.
      if (script.fails) throw VLMError(data_error::missing_thread);
      // One thread per page however many it lists, which makes the thread count in stored_pages()
      // a count of pages.
      VLMThread::create(t).set_gmailThreadId("page " + std::to_string(round));
      VLMValueList elements;
      // Numbers the elements by page: the third element of page 2 is 2 * 1000 + 2 = 2002. They
      // stay distinct as long as a page lists no more than 1000.
      for (std::size_t i = 0; i < script.threads; ++i) elements.emplace_back(static_cast<int>(round * 1000 + i));
      return elements;
    };
    // The page's result is that of the last step, the stored elements, and not the list answer.
    run_children(VLMOperationList{list, store}, chain_mode::last);
  }
};

class ScriptedSearchRoller : public VLMListThreadsMessagesRollerOperation {
 public:
  std::vector<Page> pages;
  std::vector<std::shared_ptr<VLMListThreadsMessagesOperation>> made;  // the pages as the roller configures them
  VLMOperationPtr make_operation(const std::optional<std::string>& page_token) override {
    // Calls the real make_operation to capture the settings it hands a page; the operation is kept
    // for the checks and not run.
    made.push_back(std::static_pointer_cast<VLMListThreadsMessagesOperation>(
        VLMListThreadsMessagesRollerOperation::make_operation(page_token)));
    auto page = std::make_shared<ScriptedPage>();
    // The round already counts this page, so round 1 reads entry 0. A roller that asks for more
    // pages than scripted makes at() throw, so going too far cannot pass unnoticed.
    page->script = pages.at(round - 1);
    page->round = round;
    return page;
  }
};

class SearchRollerTest : public VLMDataOperationFixture {
 protected:
  // A search refresh's roller over the pages (max 200 listed threads).
  std::shared_ptr<ScriptedSearchRoller> roll(std::vector<Page> pages) {
    auto roller = std::make_shared<ScriptedSearchRoller>();
    roller->pages = std::move(pages);
    roller->max_results = 200;
    roller->max_gmail_fetch_results = 20;
    roller->folder_shadow = std::make_shared<VLMFolderShadow>();
    VLMSearchInfo search;
    search.search_string = "invoice";
    search.search_index = 2;
    roller->search_info = search;
    run(roller);
    return roller;
  }
  // Full pages of `size` threads, more than the roller needs.
  static std::vector<Page> full_pages(std::size_t size) {
    std::vector<Page> pages;
    // Six pages are more than the four any case needs, and each has a token, so a roll over them
    // can end neither for want of pages nor for want of a token.
    for (int i = 0; i < 6; ++i) pages.push_back({"after " + std::to_string(i), size});
    return pages;
  }
  std::size_t stored_pages() {
    return stack->perform_read([](nova::data::Transaction& t) { return t.count(VLMThread::request()); });
  }
};

TEST_F(SearchRollerTest, ASearchStopsOnceTwoHundredThreadsAreListed) {
  // With 60 a page the count goes 60, 120, 180 and stops at 240 after the fourth page. With 250
  // the first page is already enough.
  const struct {
    std::size_t per_page;
    std::size_t pages;
  } cases[] = {{50, 4}, {60, 4}, {100, 2}, {250, 1}};
  for (const auto& c : cases) {
    const auto roller = roll(full_pages(c.per_page));
    ASSERT_FALSE(roller->error()) << c.per_page;
    EXPECT_EQ(roller->round, c.pages) << c.per_page;
    // The threads beyond 200 are kept: the limit stops further pages but does not cut the result.
    EXPECT_EQ(roller->typed_result()->size(), c.pages * c.per_page) << c.per_page;
    EXPECT_EQ(roller->made.front()->page_token, std::nullopt) << c.per_page;
    if (c.pages > 1) {
      // The second page is asked for with the token from the first page's answer.
      EXPECT_EQ(roller->made[1]->page_token, "after 0") << c.per_page;
    }
  }
}

TEST_F(SearchRollerTest, ThePagingEndsAtAnEmptyPageOrAtTheLastPage) {
  // The empty second page still offers the token "p3", yet the roll ends there and the third
  // scripted page is not asked for.
  const auto empty = roll({{"p2", 50}, {"p3", 0}, {"p4", 50}});
  ASSERT_FALSE(empty->error());
  EXPECT_EQ(empty->round, 2u);
  EXPECT_EQ(empty->typed_result()->size(), 50u);

  const auto last = roll({{"p2", 50}, {std::nullopt, 40}});
  ASSERT_FALSE(last->error());
  EXPECT_EQ(last->round, 2u);
  EXPECT_EQ(last->progressive_counter, 50u) << "the last page is not counted";
  // The last page's 40 elements are in the result all the same: 50 + 40 = 90, although the counter
  // stands at 50.
  EXPECT_EQ(last->typed_result()->size(), 90u);

  const auto first_empty = roll({{std::nullopt, 0}});
  ASSERT_FALSE(first_empty->error());
  EXPECT_EQ(first_empty->round, 1u);
  EXPECT_TRUE(first_empty->typed_result()->empty());
}

TEST_F(SearchRollerTest, AMessageModeSearchEndsAfterItsFirstPage) {
  Page messages{"p2", 0, false, true};
  // The same page is scripted twice, so a roller that followed the token "p2" would reach round 2
  // instead of running out of script.
  const auto roller = roll({messages, messages});
  ASSERT_FALSE(roller->error());
  EXPECT_EQ(roller->round, 1u);
}

TEST_F(SearchRollerTest, AFailingThirdPageFailsTheRollKeepingWhatTheFirstTwoStored) {
  // Two pages of 50 make 100, still below 200, so the roller does go on to the third page, the one
  // that fails.
  const auto roller = roll({{"p2", 50}, {"p3", 50}, {"p4", 50, true}});
  ASSERT_TRUE(roller->error());
  EXPECT_TRUE(roller->error()->is(data_error::missing_thread));
  EXPECT_FALSE(roller->result().has_value());
  EXPECT_EQ(roller->round, 3u);
  // Shows that pages are stored one by one: the error takes away the roll's result but does not
  // undo the two threads already saved.
  EXPECT_EQ(stored_pages(), 2u);
}

TEST_F(SearchRollerTest, EachPageCarriesTheSearchAndLoadMorePagesBelowTheOldestStoredMessage) {
  // The two dates differ, so the checks can tell which bound a page was given.
  const nova::data::Date refresh_bound = nova::data::date_from_stored(1'700'000'000'000'000LL);
  const nova::data::Date oldest = nova::data::date_from_stored(1'600'000'000'000'000LL);
  const struct {
    const char* what;
    bool load_more;
    std::optional<nova::data::Date> folder_oldest;
    // In the last case no bound at all is expected: load more does not fall back to the refresh's
    // bound when the folder has no oldest date.
    std::optional<nova::data::Date> bound;
  } cases[] = {
      {"a plain search", false, oldest, refresh_bound},
      {"load more", true, oldest, oldest},
      {"load more in a folder without dated messages", true, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // This roller is not run; calling make_operation directly is enough to see the settings a page
    // receives.
    VLMListThreadsMessagesRollerOperation roller;
    roller.folder_shadow = std::make_shared<VLMFolderShadow>();
    roller.folder_shadow->min_message_date = c.folder_oldest;
    roller.olderThanDate = refresh_bound;
    roller.load_more = c.load_more;
    roller.label_id = "INBOX";
    VLMSearchInfo search;
    search.search_string = "invoice";
    search.search_index = 2;
    roller.search_info = search;
    const auto page = std::static_pointer_cast<VLMListThreadsMessagesOperation>(roller.make_operation("t"));
    EXPECT_EQ(page->olderThanDate, c.bound) << c.what;
    EXPECT_EQ(page->page_token, "t") << c.what;
    EXPECT_EQ(page->label_id, "INBOX") << c.what;
    ASSERT_TRUE(page->search_info) << c.what;
    EXPECT_EQ(page->search_info->search_index, 2) << c.what;
    // Compared as pointers: the page works on the roller's own shadow, not on a copy.
    EXPECT_EQ(page->folder_shadow, roller.folder_shadow) << c.what;
  }
}

TEST_F(SearchRollerTest, TheBaseRollerHasNoPagesToMake) {
  const auto roller = std::make_shared<VLMListRollerOperation>();
  run(roller);
  ASSERT_TRUE(roller->error());
  EXPECT_TRUE(roller->error()->is(operation_error::not_implemented));
  // The round is raised before the page is made, so a failed attempt to make the first page
  // already counts as round 1.
  EXPECT_EQ(roller->round, 1u);
  EXPECT_FALSE(roller->result().has_value());
}

}  // namespace

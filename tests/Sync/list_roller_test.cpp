// The list roller's paging as the thread-list sync drives it (pages scripted, no network), and
// the sync's stop rule with its one-day boundary.
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Sync/Gmail/VLMGmailResources.h"
#include "Sync/ListSync/VLMListSyncThreadRollerOperation.h"

#include "Platform/Dispatch/OperationQueue.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;

// What one scripted page answers. Without next_page_token it is the last page. With fails set, its
// listing still succeeds and the step that stores its elements throws.
struct ScriptedPage {
  std::optional<std::string> next_page_token;
  std::size_t threads = 0;
  bool fails = false;
};

// A step that finishes at once with a given result, or with an error.
class VLMRollerTestStep : public VLMBaseOperation {
 public:
  VLMValue value;
  bool fails = false;
  // The failure is thrown and not passed to finish, so the tests also cover an exception on its
  // way to becoming the operation's error.
  void execute() override {
    if (fails) throw VLMError(data_error::missing_thread);
    finish(value, std::nullopt);
  }
};

// A page: its threads.list answer, then the page's stored elements (one per thread).
class VLMRollerTestPage : public VLMOperation<VLMValueList> {
 public:
  ScriptedPage script;
  std::size_t round = 0;
  // Runs two children in order, the listing and then the stored elements. With chain_mode::last
  // the page's own result is the elements, while the token and the number of threads are in the
  // listing child's result.
  void execute() override {
    auto list = std::make_shared<VLMRollerTestStep>();
    VLMGmailThreadList answer;
    // Resizing gives threads without ids, which is enough because the script sets only how many
    // there are.
    answer.threads.resize(script.threads);
    answer.next_page_token = script.next_page_token;
    list->value = answer;
    auto stored = std::make_shared<VLMRollerTestStep>();
    VLMValueList elements;
    // The round makes the elements of different pages distinct: page 1 gives 1000, 1001 and so on,
    // page 2 starts at 2000.
    for (std::size_t i = 0; i < script.threads; ++i) elements.emplace_back(static_cast<int>(round * 1000 + i));
    stored->value = elements;
    stored->fails = script.fails;
    run_children({list, stored}, chain_mode::last);
  }
};

class VLMScriptedSyncRoller : public VLMListSyncThreadRollerOperation {
 public:
  std::vector<ScriptedPage> pages;
  std::vector<std::optional<std::string>> tokens_asked;
  // Records each token asked for, then picks the script by round, which is already 1 for the first
  // page.
  VLMOperationPtr make_operation(const std::optional<std::string>& page_token) override {
    tokens_asked.push_back(page_token);
    auto page = std::make_shared<VLMRollerTestPage>();
    // at() throws if the roller asks for more pages than were scripted, so paging that goes on too
    // long cannot pass unnoticed.
    page->script = pages.at(round - 1);
    page->round = round;
    return page;
  }
};

// Runs the roller to its end before returning, so the local queue can go and the tests can read
// the roller's fields directly.
std::shared_ptr<VLMScriptedSyncRoller> roll(std::vector<ScriptedPage> pages, std::size_t max_results) {
  auto roller = std::make_shared<VLMScriptedSyncRoller>();
  roller->pages = std::move(pages);
  roller->max_results = max_results;
  roller->load_more = true;  // the stop rule counts only
  nova::OperationQueue queue("list_roller_test", 1);
  queue.add_operations(std::vector{roller}, true);
  return roller;
}

TEST(ListRoller, PagesAreCountedWhileTheyHaveANextPageTokenAndTheLastEndsThePaging) {
  // Two pages with a token count 100 each, which makes 200. The last page's 30 elements are still
  // part of the result, 230 in all. The limit of 1000 is out of reach, so only the missing token
  // ends the paging.
  const auto roller = roll({{"p2", 100}, {"p3", 100}, {std::nullopt, 30}}, 1000);
  ASSERT_FALSE(roller->error());
  EXPECT_EQ(roller->round, 3u);
  EXPECT_EQ(roller->progressive_counter, 200u);  // the last page is not counted
  EXPECT_EQ(roller->tokens_asked, (std::vector<std::optional<std::string>>{std::nullopt, "p2", "p3"}));
  EXPECT_EQ(roller->typed_result()->size(), 230u);
}

TEST(ListRoller, ANextPageTokenWithoutThreadsEndsThePaging) {
  // The third page is scripted but not asked for: a token on a page without threads does not lead
  // on.
  const auto roller = roll({{"p2", 100}, {"p3", 0}, {std::nullopt, 5}}, 1000);
  ASSERT_FALSE(roller->error());
  EXPECT_EQ(roller->round, 2u);
  EXPECT_EQ(roller->progressive_counter, 100u);
}

TEST(ListRoller, ReachingMaxResultsEndsThePagingOnLoadMore) {
  // After one page the counter is 50, equal to the limit, and that is enough to stop although "p2"
  // is there to follow.
  const auto roller = roll({{"p2", 50}, {"p3", 50}}, 50);
  ASSERT_FALSE(roller->error());
  EXPECT_EQ(roller->round, 1u);
  EXPECT_EQ(roller->typed_result()->size(), 50u);
}

TEST(ListRoller, AFailingPageFailsTheRollerAndKeepsWhatEarlierPagesGave) {
  const auto roller = roll({{"p2", 100}, {"p3", 100, true}}, 1000);
  ASSERT_TRUE(roller->error());
  EXPECT_TRUE(roller->error()->is(data_error::missing_thread));
  EXPECT_FALSE(roller->result().has_value());
  // The failed roller has no result, but the 100 elements of the first page can still be read from
  // progressive_results.
  EXPECT_EQ(roller->progressive_results.size(), 100u);
}

TEST(ListSyncStopRule, AnOrdinaryRefreshGoesOnOnlyWhileTheLastPageIsLaterThanADayBeforeTheNewestMessage) {
  // The quarter second is there to show whether the step back of one day drops the fraction.
  const nova::data::Date newest = nova::data::Date(seconds(1709546400) + microseconds(250000));
  const nova::data::Date boundary = VLMListSyncThreadRollerOperation::one_day_before(newest);
  // One calendar day back in the local zone: 23, 24 or 25 hours, the fraction kept.
  const auto back = newest - boundary;
  EXPECT_GE(back, hours(23));
  EXPECT_LE(back, hours(25));
  EXPECT_EQ(duration_cast<microseconds>(boundary.time_since_epoch()).count() % 1000000, 250000);

  // The first case is far older than the boundary and still goes on, because 199 has not reached
  // 200 and the dates are not considered yet. At 200 the comparison is strict: a page at the
  // boundary stops, one a second later goes on.
  const struct {
    const char* what;
    std::size_t counter;
    bool load_more;
    bool has_newest;
    std::optional<nova::data::Date> last_seen;
    bool stops;
  } cases[] = {
      {"below max_results", 199, false, true, boundary - hours(48), false},
      {"equal to the boundary", 200, false, true, boundary, true},
      {"one second later", 200, false, true, boundary + seconds(1), false},
      {"load more", 200, true, true, boundary + seconds(1), true},
      {"no page seen", 200, false, true, std::nullopt, true},
      {"no newest stored message", 200, false, false, boundary + seconds(1), true},
  };
  for (const auto& c : cases) {
    // The roller is not run; should_stop() is asked directly with the fields set by hand.
    VLMListSyncThreadRollerOperation roller;
    roller.max_results = 200;
    roller.progressive_counter = c.counter;
    roller.load_more = c.load_more;
    roller.folder_shadow = std::make_shared<VLMFolderShadow>();
    if (c.has_newest) roller.folder_shadow->max_message_date = newest;
    if (c.last_seen) roller.set_last_seen_date(*c.last_seen);
    EXPECT_EQ(roller.should_stop(), c.stops) << c.what;
  }
}

}  // namespace

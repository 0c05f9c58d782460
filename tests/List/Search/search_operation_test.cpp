// The server search operation over a store, with stand-ins for the folder refresh's Gmail steps,
// and the saved searches it keeps.
#include "List/Search/VLMCreateSavedSearchDataOperation.h"
#include "List/Search/VLMSearchOperation.h"
#include "Store/Queries/VLMSavedSearchUtility.h"
#include "Sync/Refresh/RefreshFixture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using nova::data::Key;

class SearchOperationTest : public VLMRefreshStandInFixture {
 protected:
  std::shared_ptr<VLMSearchInfo> search(const std::string& text, std::optional<folder_type> type = folder_type::inbox,
                                        std::int64_t index = 2) {
    auto info = std::make_shared<VLMSearchInfo>();
    info->search_string = text;
    info->search_index = index;
    // With no type the info has no folder, which is how the missing-folder case is made. A type
    // the account lacks would throw from at().
    if (type) info->folder = ann.folders.at(*type);
    return info;
  }
  std::shared_ptr<VLMSearchOperation> run_search(std::shared_ptr<VLMSearchInfo> info) {
    auto op = std::make_shared<VLMSearchOperation>();
    op->search_info = std::move(info);
    return run(op);
  }
  void save(const std::string& text) {
    auto op = std::make_shared<VLMCreateSavedSearchDataOperation>();
    op->search_info = search(text);
    // A failed ASSERT here leaves save() but not the test that called it, which runs on; the text
    // in the message tells which save went wrong.
    ASSERT_FALSE(run(op)->error()) << text;
  }
  // The saved searches, newest first, with their dates.
  std::vector<std::pair<std::string, nova::data::Date>> saved() {
    return stack->perform_read([](Transaction& t) {
      std::vector<std::pair<std::string, nova::data::Date>> rows;
      for (const VLMSavedSearch& row : VLMSavedSearch::fetch(t, VLMSavedSearch::request().order_by("date", false)))
        rows.emplace_back(row.search().value_or(""), row.date().value_or(nova::data::Date{}));
      return rows;
    });
  }
};

TEST_F(SearchOperationTest, ASearchSavesItsTextAndThenRefreshesItsFolderCarryingTheSearch) {
  std::atomic<bool> saved_before_listing{false};
  // The hook looks into the store at the moment the listing is asked for. A check after the run
  // could not tell whether the text was saved before the refresh or after it.
  Outcome check;
  check.before = [&] {
    saved_before_listing = stack->perform_read([](Transaction& t) {
      return t.count(VLMSavedSearch::request().where(Key("search") == std::string("invoice"))) == 1;
    });
  };
  when("search", key(ann, folder_type::inbox), check);
  const auto op = run_search(search("Invoice"));
  ASSERT_FALSE(op->error());
  EXPECT_FALSE(op->result().has_value());
  EXPECT_TRUE(saved_before_listing);
  const auto lines = call_lines();
  ASSERT_FALSE(lines.empty());
  // Looks at the last call alone, so other refresh steps may come before the listing.
  EXPECT_EQ(lines.back(), "search " + key(ann, folder_type::inbox));
  const VLMSearchListingRequest listing = calls().back().search;
  // The listing gets the text as it was typed; the lower-casing shows in the saved row, which the
  // hook found as "invoice".
  EXPECT_EQ(listing.search_info.search_string, "Invoice");
  EXPECT_EQ(listing.search_info.search_index, 2);
  EXPECT_EQ(listing.max_results, 200u);
  EXPECT_FALSE(listing.load_more);
}

TEST_F(SearchOperationTest, WithoutASearchOrItsFolderNothingIsSavedOrRefreshed) {
  const auto no_folder = run_search(search("invoice", std::nullopt));
  ASSERT_TRUE(no_folder->error());
  EXPECT_TRUE(no_folder->error()->is(data_error::missing_folder));
  const auto no_search = run_search(nullptr);
  ASSERT_TRUE(no_search->error());
  EXPECT_TRUE(no_search->error()->is(data_error::missing_search_info));
  // The first search did have a text to save, so an empty list shows that the folder is checked
  // before the saving step writes.
  EXPECT_TRUE(saved().empty());
  EXPECT_TRUE(calls().empty());
}

// A search whose saving step fails: its refresh is the real one.
class FailingSaveSearchOperation : public VLMSearchOperation {
 public:
  VLMOperationList make_steps() override {
    VLMOperationList steps = VLMSearchOperation::make_steps();
    auto failing = std::make_shared<VLMBaseOperation>();
    failing->set_execute_block([](VLMBaseOperation&) { throw VLMError(data_error::missing_transaction); });
    // Relies on the saving step being the first one that make_steps() returns. If that order
    // changed, this would replace another step and the test would no longer cover a failing save.
    steps.front() = failing;
    return steps;
  }
};

TEST_F(SearchOperationTest, AFailingSaveFailsTheSearchWithItsErrorAndRefreshesNothing) {
  auto op = std::make_shared<FailingSaveSearchOperation>();
  op->search_info = search("invoice");
  run(op);
  ASSERT_TRUE(op->error());
  EXPECT_TRUE(op->error()->is(data_error::missing_transaction));
  EXPECT_FALSE(op->result().has_value());
  EXPECT_TRUE(calls().empty());
}

TEST_F(SearchOperationTest, SavedSearchesAreLowerCasedOnceKeepingTheFirstDateAndTheTenNewest) {
  save("Invoice");
  const auto first = saved();
  // Moves the clock so that a second save which renewed the date would show: the comparison below
  // covers the dates as well as the texts.
  advance(std::chrono::seconds(5));
  save("invoice");
  save("");  // an empty text is not kept
  EXPECT_EQ(saved(), first);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].first, "invoice");

  for (int i = 1; i <= 10; ++i) {
    // A second between saves gives each text its own date, so which one is oldest is never a tie.
    // With "invoice" there are eleven, one more than is kept.
    advance(std::chrono::seconds(1));
    save("Text " + std::to_string(i));
  }
  const auto kept = saved();
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept.front().first, "text 10");
  EXPECT_EQ(kept.back().first, "text 1");  // "invoice", the oldest, went

  auto missing = std::make_shared<VLMCreateSavedSearchDataOperation>();
  // No search info was set, so the operation has to fail by itself, without the search operation's
  // check in front of it.
  run(missing);
  ASSERT_TRUE(missing->error());
  EXPECT_TRUE(missing->error()->is(data_error::missing_search_info));
}

}  // namespace

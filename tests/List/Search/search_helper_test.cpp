// The search helper's numbering, its clean-ups and server searches, with a recording stand-in
// for the action manager and a fixed selected folder.
#include "Core/Errors/VLMErrorEnums.h"
#include "List/Search/VLMMacSearchHelper.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingServices : public VLMSearchHelperServices {
 public:
  VLMShadowRef<VLMFolder> selected_folder() override { return folder; }
  void search(const std::shared_ptr<VLMSearchInfo>& search_info, VLMActionManager::SearchCompletion completion) override {
    searches.push_back(search_info);
    // Keeps the latest completion alone: a second search replaces the first one's, so a test must
    // call it before searching again if it needs it.
    search_completion = std::move(completion);
  }
  void clean_search(std::int64_t search_index, bool wipe_all, VLMActionManager::CleanCompletion completion) override {
    cleans.emplace_back(search_index, wipe_all);
    clean_completion = std::move(completion);
  }

  // The tests leave this unset, so the helper works with an empty folder ref throughout.
  VLMShadowRef<VLMFolder> folder;
  std::vector<std::shared_ptr<VLMSearchInfo>> searches;
  std::vector<std::pair<std::int64_t, bool>> cleans;
  VLMActionManager::SearchCompletion search_completion;
  VLMActionManager::CleanCompletion clean_completion;
};

class RecordingListener : public VLMSearchHelperEventProtocol {
 public:
  // Stores the info itself, not a copy, so a test can compare it by address with the one that was
  // searched.
  void search_helper_did_change_search_info(const VLMSearchInfoRef& search_info) override { told.push_back(search_info); }
  std::vector<VLMSearchInfoRef> told;
};

class SearchHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    helper.search_multi_delegate.add(listener);
    // A search mode begins as the search box begins it.
    helper.current_search_info = helper.make_search_info(std::nullopt);
  }

  std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
  // Must stay below services: members are built in the order they are declared, and this one is
  // built from that pointer.
  VLMMacSearchHelper helper{services};
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

TEST_F(SearchHelperTest, AModeStartsAtOneAndItsFirstTextIsSearchedAsTwo) {
  // The info a mode starts with takes number 1 but is not searched itself, so the first typed text
  // becomes search 2.
  const auto& start = *helper.current_search_info;
  EXPECT_EQ(start.search_index, 1);
  EXPECT_EQ(start.search_string, "");
  EXPECT_EQ(start.max_result, 50u);
  EXPECT_FALSE(start.suggestion);
  EXPECT_TRUE(start.list_thread);

  // Both ends are trimmed and the blank after the colon is dropped, which turns "  subject:
  // invoice " into "subject:invoice".
  helper.update_search_info("  subject: invoice ", false);
  // The clean-up names the search being left, index 1, and not the new one, index 2.
  EXPECT_EQ(services->cleans, (std::vector<std::pair<std::int64_t, bool>>{{1, false}}));
  ASSERT_EQ(services->searches.size(), 1u);
  const auto& searched = *services->searches[0];
  EXPECT_EQ(searched.search_index, 2);
  EXPECT_EQ(searched.search_string, "subject:invoice");
  EXPECT_EQ(searched.query_text(), "subject:invoice");
  EXPECT_EQ(searched.max_result, 50u);
  ASSERT_EQ(listener->told.size(), 1u);
  // Compared by address: the listener, the search service and the helper's current info all share
  // one object.
  EXPECT_EQ(listener->told[0].get(), services->searches[0].get());
  EXPECT_EQ(helper.current_search_info, services->searches[0]);

  helper.update_search_info("other", false);
  EXPECT_EQ(services->cleans.back(), (std::pair<std::int64_t, bool>{2, false}));
  EXPECT_EQ(services->searches.back()->search_index, 3);
}

TEST_F(SearchHelperTest, ATextThatDiffersOnlyByBlanksAtItsEndsChangesNothing) {
  helper.update_search_info("invoice", false);
  const auto current = helper.current_search_info;
  // Trimmed, this equals the current "invoice" and the suggestion flag is unchanged too, so the
  // index is not raised and the counts stay at one.
  helper.update_search_info("  invoice\t", false);
  EXPECT_EQ(helper.current_search_info, current);
  EXPECT_EQ(services->cleans.size(), 1u);
  EXPECT_EQ(services->searches.size(), 1u);
  EXPECT_EQ(listener->told.size(), 1u);
}

TEST_F(SearchHelperTest, AnEmptyTextMakesANewEmptySearchAndSearchesNothing) {
  helper.update_search_info("invoice", false);
  // Three blanks trim to an empty text, which differs from "invoice". Index 2 is cleaned and index
  // 3 becomes current and is told, but the search service still has just its first call.
  helper.update_search_info("   ", false);
  EXPECT_EQ(helper.current_search_info->search_index, 3);
  EXPECT_EQ(helper.current_search_info->search_string, "");
  EXPECT_EQ(services->cleans.back(), (std::pair<std::int64_t, bool>{2, false}));
  EXPECT_EQ(services->searches.size(), 1u);
  ASSERT_EQ(listener->told.size(), 2u);
  EXPECT_EQ(listener->told[1]->search_index, 3);
}

TEST_F(SearchHelperTest, ASuggestionSearchSendsTheSubjectOfTheTrimmedTextTwentyAPage) {
  // Trimming touches the ends alone: the two blanks between the words survive into the query text.
  helper.update_search_info(" Quarterly  report ", true);
  ASSERT_EQ(services->searches.size(), 1u);
  const auto& searched = *services->searches[0];
  EXPECT_TRUE(searched.suggestion);
  EXPECT_EQ(searched.max_result, 20u);
  EXPECT_EQ(searched.suggestion_search_string, "subject:Quarterly  report");
  EXPECT_EQ(searched.query_text(), "subject:Quarterly  report");
  // The same text as a plain search is another search.
  helper.update_search_info("Quarterly  report", false);
  // The flag counts as part of the comparison, so an equal text with another flag starts a second
  // search.
  EXPECT_EQ(services->searches.size(), 2u);
  EXPECT_FALSE(services->searches[1]->suggestion);
}

TEST_F(SearchHelperTest, WithoutACurrentSearchAnUpdateOnlyLogs) {
  nova::test::LogCapture log;
  // Takes away the info SetUp made, leaving the helper no search to clean or to compare the text
  // with.
  helper.current_search_info.reset();
  helper.update_search_info("invoice", false);
  EXPECT_TRUE(services->cleans.empty());
  EXPECT_TRUE(services->searches.empty());
  EXPECT_TRUE(listener->told.empty());
  EXPECT_NE(log.text().find("missing current_search_info"), std::string::npos);
}

TEST_F(SearchHelperTest, CompletionsOnlyLog) {
  nova::test::LogCapture log;
  helper.update_search_info("invoice", false);
  // Ends the clean-up of index 1 by hand. The log line names that index although the helper has
  // already moved on to search 2.
  services->clean_completion(std::int64_t{4}, std::nullopt);
  services->search_completion(VLMError(data_error::missing_folder));
  // Replaces the held clean completion, so the failing call on the next line ends this wipe and
  // not the earlier clean-up.
  helper.clean_search(-1, true);
  services->clean_completion(std::nullopt, VLMError(data_error::missing_search_index));
  const std::string text = log.text();
  for (const char* line : {"update_search_info invoice", "search_index  2", "search_string invoice",
                           "start clean_search 1 wipe_all false", "end clean_search deleted 4 search_index 1 false",
                           "search error ", "start clean_search -1 wipe_all true", "clean_search error "}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // Neither the failed search nor the wipe and its error moves the helper off its current search.
  EXPECT_EQ(helper.current_search_info->search_index, 2);
}

}  // namespace

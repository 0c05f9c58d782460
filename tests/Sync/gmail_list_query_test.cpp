// The q text and label filter of the Gmail list queries, and what the two list operations put
// on their requests.
#include "Sync/Queries/VLMGmailQueryUtility.h"
#include "Sync/Queries/VLMListMessagesGmailOperation.h"
#include "Sync/Queries/VLMListThreadsGmailOperation.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using nova::data::Date;
using namespace std::chrono;

VLMSearchInfo search(std::optional<std::string> text, std::optional<std::string> suggestion_text = std::nullopt,
                     bool suggestion = false) {
  VLMSearchInfo info;
  info.search_string = std::move(text);
  info.suggestion_search_string = std::move(suggestion_text);
  info.suggestion = suggestion;
  return info;
}

const Date march = Date(seconds(1709546400));

TEST(GmailListQuery, TheBuilderWritesTheSearchTheBoundsAndTheLabel) {
  const struct {
    const char* what;
    std::optional<VLMSearchInfo> search;
    std::optional<std::string> label;
    std::optional<Date> older, newer;
    std::string q;
    std::vector<std::string> labels;
  } cases[] = {
      {"search with an older-than date", search("invoice"), "INBOX", march, {}, "invoice before:1709546400", {}},
      {"label with an older-than date", {}, "INBOX", march, {}, "before:1709546400", {"INBOX"}},
      {"All Mail without dates", {}, "ALL MAIL", {}, {}, "", {}},
      {"empty search text", search(""), "INBOX", {}, {}, "", {}},
      {"blanks at both ends", search("  tax \t"), "INBOX", {}, {}, "tax", {}},
      {"blanks with a bound", search("  tax "), {}, march, {}, "tax  before:1709546400", {}},
      {"both bounds in order", {}, "Label_1", march, Date(seconds(1700000000)), "before:1709546400 after:1700000000",
       {"Label_1"}},
      {"the suggestion when its flag is set", search("inv", "invoice 2024", true), "INBOX", {}, {}, "invoice 2024", {}},
      {"no suggestion text: no search", search("inv", std::nullopt, true), "INBOX", {}, {}, "", {"INBOX"}},
      {"all mail in lower case is a label", {}, "all mail", {}, {}, "", {"all mail"}},
      {"an empty label id", {}, "", {}, {}, "", {}},
      {"the fraction of a second dropped", {}, {}, Date(milliseconds(12900)), {}, "before:12", {}},
      {"a date before 1970 left out", {}, "INBOX", Date(seconds(-5)), {}, "", {"INBOX"}},
  };
  for (const auto& c : cases) {
    const auto info = VLMGmailQueryUtility::manage_search_query(c.search, c.label, c.older, c.newer);
    EXPECT_EQ(info->query, c.q) << c.what;
    EXPECT_EQ(info->labelIds, c.labels) << c.what;
    EXPECT_FALSE(info->includeSpamTrash) << c.what;
  }
}

std::vector<std::pair<std::string, std::string>> parameters_of(VLMQueryServiceConnGmailOperation& op) {
  const auto query = std::get<nova::google::Query>(op.build_query());
  return query.parameters;
}

TEST(GmailListQuery, TheListOperationsSendTheBuiltParametersAndThreadsDropAllMail) {
  VLMListThreadsGmailOperation threads;
  threads.label_id = "ALL MAIL";
  threads.olderThanDate = march;
  using Parameters = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(parameters_of(threads), (Parameters{{"q", "before:1709546400"}, {"includeSpamTrash", "false"}}));
  EXPECT_EQ(threads.cache_query, "before:1709546400");
  EXPECT_EQ(std::get<nova::google::Query>(threads.build_query()).path, "/gmail/v1/users/me/threads");

  VLMListMessagesGmailOperation messages;
  messages.label_id = "Label_7";
  EXPECT_EQ(parameters_of(messages), (Parameters{{"q", ""}, {"includeSpamTrash", "false"}, {"labelIds", "Label_7"}}));
  EXPECT_EQ(std::get<nova::google::Query>(messages.build_query()).path, "/gmail/v1/users/me/messages");
}

}  // namespace

// A refresh request expanded into folders and refreshed one folder after another.
#include "RefreshFixture.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Refresh/VLMRefreshConfiguration.h"

#include <gtest/gtest.h>

namespace {

using Requests = VLMRefreshStandInFixture;

TEST_F(Requests, ARequestWithNeitherFolderNorTypeRefreshesNothingAndEndsWithAnEmptyList) {
  auto op = refresh(std::make_shared<VLMMultipleRefreshInfo>(VLMFolderRef(), std::nullopt));
  EXPECT_FALSE(op->error());
  // An empty list is still a result. A request that fails has none, so this line tells "nothing to
  // do" from "went wrong".
  ASSERT_TRUE(op->result().get<VLMValueList>());
  EXPECT_TRUE(results(*op).empty());
  EXPECT_TRUE(calls().empty());
}

TEST_F(Requests, TheInboxTypeWithoutAccountRefreshesEveryEnabledInboxOneAfterAnotherInAccountOrder) {
  auto op = refresh(VLMMultipleRefreshInfo::of_type(folder_type::inbox));
  EXPECT_FALSE(op->error());
  // Both steps of one folder come before the next folder's first, and the accounts follow their
  // order: ann, ben, cat. The disabled account, dan, has no line.
  EXPECT_EQ(call_lines(), (std::vector<std::string>{"counters " + key(ann, folder_type::inbox),
                                                    "sync " + key(ann, folder_type::inbox),
                                                    "counters " + key(ben, folder_type::inbox),
                                                    "sync " + key(ben, folder_type::inbox),
                                                    "counters " + key(cat, folder_type::inbox),
                                                    "sync " + key(cat, folder_type::inbox)}));
  // The order of the calls alone would not rule out overlap, so the highest number of steps
  // running together is checked as well.
  EXPECT_EQ(most_at_once(), 1);
}

TEST_F(Requests, ATypeOfADisabledAccountRefreshesNothingAndIsNoError) {
  // Naming the account does not override its disabled state: the type expands to no folder, which
  // gives an empty list and no error.
  auto op = refresh(VLMMultipleRefreshInfo::of_type(folder_type::inbox, dan.account));
  EXPECT_FALSE(op->error());
  EXPECT_TRUE(results(*op).empty());
  EXPECT_TRUE(calls().empty());
}

TEST_F(Requests, AFolderOfTheUnifiedAccountIsRefreshedOnceInEveryEnabledAccountWithResultsInFolderOrder) {
  // The unified folder stands for the same folder type in ann, ben and cat. It is replaced by
  // their three Starred folders, and result i belongs to box i.
  auto op = refresh(VLMMultipleRefreshInfo::of_folder(unified.folders.at(folder_type::starred)));
  EXPECT_FALSE(op->error());
  const auto list = results(*op);
  ASSERT_EQ(list.size(), 3u);
  const std::vector<const Box*> boxes = {&ann, &ben, &cat};
  for (std::size_t i = 0; i < list.size(); ++i) {
    ASSERT_TRUE(list[i]);
    EXPECT_EQ(list[i]->folder_shadow->path + " " + list[i]->folder_shadow->account_shadow->mail,
              key(*boxes[i], folder_type::starred));
    EXPECT_EQ(list[i]->refresh_info->refresh_info_folder, list[i]->folder_shadow);
    ASSERT_TRUE(list[i]->messages);
    EXPECT_EQ(list[i]->messages->size(), sync_result().size());
    EXPECT_EQ(list[i]->max_history, 0u);
  }
}

TEST_F(Requests, AFolderDeletedAfterTheRequestWasMadeFailsWithMissingFolder) {
  // The request holds a reference, not the folder, so making it succeeds; the folder is looked up
  // when the refresh runs. A folder that is gone is an error here, unlike a type that matches
  // nothing.
  const auto request = VLMMultipleRefreshInfo::of_folder(ann.folders.at(folder_type::inbox));
  stack->perform_sync([&](Transaction& t) { t.delete_object(ann.folder(t, folder_type::inbox).object()); });
  auto op = refresh(request);
  ASSERT_TRUE(op->error());
  EXPECT_EQ(*op->error(), VLMError(data_error::missing_folder));
  EXPECT_FALSE(op->result().has_value());
  EXPECT_TRUE(calls().empty());
}

// The second of three folders fails, in its Gmail step or because its folder left the store
// before its dates were read: the first and third are refreshed all the same, and the request
// ends with the second's error and no result.
TEST_F(Requests, OneFailingFolderOfThreeLetsTheOthersRunAndEndsTheRequestWithItsError) {
  struct Case {
    const char* name;
    std::string step;
    Outcome outcome;
    VLMError expected;
    std::vector<std::string> ben_calls;
  };
  const VLMError gmail_failure(gmail_error::missing_batch_result);
  const std::string ann_inbox = key(ann, folder_type::inbox), ben_inbox = key(ben, folder_type::inbox),
                    cat_inbox = key(cat, folder_type::inbox);
  // In the second case the counters step succeeds, but its action deletes ben's Inbox while it
  // runs. The chain then fails on reading the dates, so ben has no sync call. This case must stay
  // last, as the folder is not put back for the ones after it.
  const std::vector<Case> cases = {
      {"sync fails", "sync", Outcome{gmail_failure, nullptr, false}, gmail_failure,
       {"counters " + ben_inbox, "sync " + ben_inbox}},
      {"folder gone before its dates", "counters",
       Outcome{std::nullopt,
               [this] { stack->perform_sync([&](Transaction& t) { t.delete_object(ben.folder(t, folder_type::inbox).object()); }); },
               false},
       VLMError(data_error::missing_folder), {"counters " + ben_inbox}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    when(c.step, ben_inbox, c.outcome);
    // The recorded calls pile up over the cases. The first adds six, two for each of three
    // folders, so the second compares from the seventh on.
    const std::size_t before = calls().size();
    auto op = refresh(VLMMultipleRefreshInfo::of_folder(unified.folders.at(folder_type::inbox)));
    ASSERT_TRUE(op->error());
    EXPECT_EQ(*op->error(), c.expected);
    EXPECT_FALSE(op->result().has_value());
    std::vector<std::string> expected = {"counters " + ann_inbox, "sync " + ann_inbox};
    expected.insert(expected.end(), c.ben_calls.begin(), c.ben_calls.end());
    expected.push_back("counters " + cat_inbox);
    expected.push_back("sync " + cat_inbox);
    const std::vector<std::string> all = call_lines();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), expected);
    // A set outcome stays until it is replaced; without this the first case's failure would still
    // be in force in the second.
    when(c.step, ben_inbox, Outcome{});
  }
}

TEST_F(Requests, WithoutAFolderTheSearchsFolderIsTheRequestsFolder) {
  VLMSearchInfo search;
  search.search_string = "invoice";
  search.folder = ann.folders.at(folder_type::sent);
  // The type is absent here too. The search's folder fills in because the request's own is empty;
  // in the second request the Inbox wins over Sent.
  const VLMMultipleRefreshInfo request(VLMFolderRef(), std::nullopt, VLMAccountRef(), search);
  EXPECT_EQ(request.folder.id(), ann.folders.at(folder_type::sent).id());

  const VLMMultipleRefreshInfo own(ann.folders.at(folder_type::inbox), std::nullopt, VLMAccountRef(), search);
  EXPECT_EQ(own.folder.id(), ann.folders.at(folder_type::inbox).id());
}

TEST_F(Requests, EveryPerFolderRequestCarriesTheLimitsInForceAndTheRequestsFlags) {
  VLMRefreshConfiguration::use_service_settings();
  auto op = refresh(std::make_shared<VLMMultipleRefreshInfo>(ann.folders.at(folder_type::inbox), std::nullopt,
                                                             VLMAccountRef(), std::nullopt, false, true));
  const auto list = results(*op);
  ASSERT_EQ(list.size(), 1u);
  const VLMRefreshInfo& info = *list[0]->refresh_info;
  EXPECT_TRUE(info.resync);
  EXPECT_FALSE(info.load_more);
  EXPECT_FALSE(info.older_than_date);
  // The limits are compared as one list, position by position: history 1000 and 100, reset span 5,
  // list 20 and 20, sync 200 and 200. A new limit needs its place in both lists.
  EXPECT_EQ(std::vector<std::uint64_t>({info.max_history_result, info.max_history_gmail_fetch_results,
                                        info.max_history_id_span_for_reset, info.max_list_result,
                                        info.max_list_gmail_fetch_results, info.max_sync_result,
                                        info.max_sync_gmail_fetch_results}),
            std::vector<std::uint64_t>({1000, 100, 5, 20, 20, 200, 200}));
}

}  // namespace

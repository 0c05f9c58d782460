// The refresh cycle: refreshes before and after its start, the inbox timer on a manual clock
// with a scripted network, the listeners, the four-wide refresh queue, the clean-up of
// folderless messages and a folder selection in the account manager.
#include "Sync/Refresh/RefreshFixture.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Google/GoogleEndpoints.h"
#include "Platform/System/UserDefaults.h"
#include "Sync/Cycle/VLMAppCycleManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

// Notes every refresh event, with the request it named.
class EventLog : public XCycleProtocolEventProtocol {
 public:
  void refresh_event(const std::shared_ptr<const VLMMultipleRefreshInfo>& info, bool started) override {
    events.emplace_back(info, started);
  }
  std::vector<std::pair<std::shared_ptr<const VLMMultipleRefreshInfo>, bool>> events;  // main thread only
};

// A scripted network that counts how often it was asked.
class AskedNetwork : public nova::ScriptedNetworkMonitor {
 public:
  bool reachable() const override {
    ++asked;
    return ScriptedNetworkMonitor::reachable();
  }
  mutable std::atomic<int> asked{0};
};

class Cycle : public VLMRefreshStandInFixture {
 protected:
  void SetUp() override {
    VLMRefreshStandInFixture::SetUp();
    saved_endpoints = nova::google::GoogleEndpoints::shared();
    // The folder-list sync has no tokens to send; were it to try, only a closed loopback port answers.
    nova::google::GoogleEndpoints::set_shared(nova::google::GoogleEndpoints::all_at("http://127.0.0.1:1"));
    manager = std::make_shared<VLMAccountManager>(defaults);
    cycle = std::make_shared<VLMAppCycleManager>(VLMAppCycleManager::Services{manager, &reachability, clock});
    cycle->cycle_multi_delegate.add(listener);
  }
  void TearDown() override {
    release_all();
    cycle->refresh_folder_queue.wait_until_all_operations_are_finished();
    cycle->clean_messages_queue.wait_until_all_operations_are_finished();
    nova::drain_main_queue();
    cycle.reset();
    manager.reset();
    nova::drain_main_queue();
    nova::google::GoogleEndpoints::set_shared(saved_endpoints);
    VLMRefreshStandInFixture::TearDown();
  }

  bool main_until(const std::function<bool()>& done) { return nova::run_main_until(done, std::chrono::seconds(20)); }
  std::size_t ended() const {
    return static_cast<std::size_t>(
        std::count_if(listener->events.begin(), listener->events.end(), [](const auto& e) { return !e.second; }));
  }
  std::size_t count_lines(const std::string& text) {
    const std::string all = log.text();
    std::size_t count = 0;
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
    return count;
  }
  // Starts the cycle and waits for the first inbox refresh and the folder-list sync to end.
  void start_and_settle() {
    cycle->start_cycle();
    ASSERT_TRUE(main_until([&] { return ended() == 1; }));
    cycle->refresh_folder_queue.wait_until_all_operations_are_finished();
    nova::drain_main_queue();
  }
  std::vector<std::string> inbox_syncs() {
    return {"sync " + key(ann, folder_type::inbox), "sync " + key(ben, folder_type::inbox),
            "sync " + key(cat, folder_type::inbox)};
  }
  std::vector<std::string> syncs() {
    std::vector<std::string> lines;
    for (const std::string& line : call_lines())
      if (line.rfind("sync ", 0) == 0) lines.push_back(line);
    return lines;
  }

  nova::test::LogCapture log;
  nova::test::ScratchFolder scratch;
  nova::UserDefaults defaults{scratch.path() / "defaults.ini"};
  std::shared_ptr<AskedNetwork> network = std::make_shared<AskedNetwork>();
  VLMReachability reachability{network};
  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<VLMAppCycleManager> cycle;
  std::shared_ptr<EventLog> listener = std::make_shared<EventLog>();
  nova::google::GoogleEndpoints saved_endpoints;
};

TEST_F(Cycle, ARefreshBeforeTheStartRunsAndTheListenersHearItStartAndEnd) {
  const auto request = VLMMultipleRefreshInfo::of_folder(ann.folders.at(folder_type::inbox));
  std::optional<std::optional<VLMError>> completed;
  cycle->refresh(request, [&](std::optional<VLMError> error) {
    EXPECT_EQ(ended(), 1u);  // the listeners first
    completed = error;
  });
  ASSERT_TRUE(main_until([&] { return completed.has_value(); }));
  EXPECT_FALSE(*completed);
  ASSERT_EQ(listener->events.size(), 2u);
  EXPECT_EQ(listener->events[0], std::make_pair(request, true));
  EXPECT_EQ(listener->events[1], std::make_pair(request, false));
  EXPECT_EQ(syncs(), std::vector<std::string>{"sync " + key(ann, folder_type::inbox)});
  EXPECT_FALSE(cycle->cycle_active());
}

TEST_F(Cycle, BeforeTheStartAnInboxRequestOnlyAnswersAndAnUnknownAddressNotEvenThat) {
  int answered = 0;
  std::optional<VLMError> answer{VLMError(data_error::missing_folder)};
  cycle->refresh_account_inbox("ben@example.com", [&](std::optional<VLMError> error) {
    ++answered;
    answer = error;
  });
  cycle->refresh_account_inbox("nobody@example.com", [&](std::optional<VLMError>) { ++answered; });
  cycle->refresh_account_inbox("BEN@example.com", [&](std::optional<VLMError>) { ++answered; });
  ASSERT_TRUE(main_until([&] { return answered >= 1; }));
  nova::drain_main_queue();
  EXPECT_EQ(answered, 1);
  EXPECT_FALSE(answer);
  EXPECT_EQ(cycle->refresh_folder_queue.operation_count(), 0u);
  EXPECT_TRUE(listener->events.empty());
}

TEST_F(Cycle, TheStartSyncsTheFolderListsAndEveryEnabledInboxAndAnInboxRequestThenRefreshes) {
  start_and_settle();
  EXPECT_TRUE(cycle->cycle_active());
  EXPECT_TRUE(cycle->has_inbox_timer());
  EXPECT_EQ(syncs(), inbox_syncs());
  EXPECT_EQ(listener->events.front().first->folder_type, folder_type::inbox);
  EXPECT_FALSE(listener->events.front().first->folder_type_account);

  bool answered = false;
  cycle->refresh_account_inbox("cat@example.com", [&](std::optional<VLMError> error) {
    EXPECT_FALSE(error);
    answered = true;
  });
  ASSERT_TRUE(main_until([&] { return answered; }));
  EXPECT_EQ(syncs().back(), "sync " + key(cat, folder_type::inbox));
}

TEST_F(Cycle, ATickWhileUnreachableDoesNothingAndAReachableTickRefreshesEveryEnabledInbox) {
  start_and_settle();
  const std::size_t first = syncs().size();
  network->set_reachable(false);
  clock->advance(std::chrono::seconds(60));  // unreachable: nothing
  ASSERT_TRUE(main_until([&] { return network->asked.load() == 1; }));
  network->set_reachable(true);
  clock->advance(std::chrono::seconds(60));  // reachable: the inboxes
  ASSERT_TRUE(main_until([&] { return ended() == 2; }));
  EXPECT_EQ(count_lines("inbox_sync"), 1u);
  const std::vector<std::string> all = syncs();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end()), inbox_syncs());
  EXPECT_EQ(listener->events.size(), 4u);
}

TEST_F(Cycle, AFailedRefreshIsLoggedOnceTheListenersHearStartAndEndAndTheCompletionGetsTheError) {
  when("sync", key(ann, folder_type::inbox), Outcome{VLMError(gmail_error::missing_batch_result), nullptr, false});
  std::optional<std::optional<VLMError>> completed;
  cycle->refresh(VLMMultipleRefreshInfo::of_folder(ann.folders.at(folder_type::inbox)),
                 [&](std::optional<VLMError> error) { completed = error; });
  ASSERT_TRUE(main_until([&] { return completed.has_value(); }));
  ASSERT_TRUE(*completed);
  EXPECT_EQ(**completed, VLMError(gmail_error::missing_batch_result));
  EXPECT_EQ(count_lines("refresh_folder_op "), 1u);
  ASSERT_EQ(listener->events.size(), 2u);
  EXPECT_TRUE(listener->events[0].second);
  EXPECT_FALSE(listener->events[1].second);
}

TEST_F(Cycle, FiveRequestsRunFourAtOnceAndTheFifthWhenOneHasEnded) {
  const std::vector<folder_type> types = {folder_type::inbox, folder_type::starred, folder_type::sent,
                                          folder_type::draft, folder_type::trash};
  for (folder_type type : types) {
    when("sync", key(ann, type), Outcome{std::nullopt, nullptr, true});
    cycle->refresh(VLMMultipleRefreshInfo::of_folder(ann.folders.at(type)));
  }
  ASSERT_TRUE(main_until([&] { return listener->events.size() == 5u; }));
  ASSERT_TRUE(wait_held(4));
  EXPECT_EQ(cycle->refresh_folder_queue.executing_operations().size(), 4u);
  EXPECT_EQ(cycle->refresh_folder_queue.operation_count(), 5u);
  EXPECT_EQ(held_count(), 4u);

  ASSERT_TRUE(release_first());
  ASSERT_TRUE(wait_held(4));  // the fifth reached its sync
  EXPECT_EQ(syncs().size(), 5u);
  release_all();
  ASSERT_TRUE(main_until([&] { return ended() == 5u; }));
}

TEST_F(Cycle, CleaningBeforeTheStartAnswersAtOnceAndQueuesNothing) {
  bool answered = false;
  cycle->clean_messages([&](std::optional<VLMError> error) {
    EXPECT_FALSE(error);
    answered = true;
  });
  EXPECT_TRUE(answered);
  EXPECT_EQ(cycle->clean_messages_queue.operation_count(), 0u);
}

TEST_F(Cycle, CleaningWhileTheCycleRunsRemovesFolderlessMessagesOnItsQueue) {
  start_and_settle();
  std::atomic<bool> answered{false};  // on the store's queue
  std::atomic<bool> failed{true};
  cycle->clean_messages([&](std::optional<VLMError> error) {
    failed = error.has_value();
    answered = true;
  });
  ASSERT_TRUE(main_until([&] { return answered.load(); }));
  EXPECT_FALSE(failed);
}

TEST_F(Cycle, AFolderSelectedWhileTheCycleRunsIsRefreshed) {
  manager->select_folder(ann.folders.at(folder_type::sent), false);  // not yet running: no refresh
  start_and_settle();
  const std::size_t before = syncs().size();
  manager->select_folder(ann.folders.at(folder_type::starred), false);
  ASSERT_TRUE(main_until([&] { return ended() == 2u; }));
  const std::vector<std::string> all = syncs();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
            std::vector<std::string>{"sync " + key(ann, folder_type::starred)});
  EXPECT_EQ(listener->events.back().first->folder.id(), ann.folders.at(folder_type::starred).id());
}

TEST_F(Cycle, TheFolderCounterAndFolderListCompletionsLogTheirErrors) {
  VLMBaseOperation failed;
  failed.finish(VLMValue(), VLMError(data_error::missing_account));
  VLMAppCycleManager::log_folder_info_error(failed);
  VLMAppCycleManager::log_folder_list_error(failed);
  VLMBaseOperation fine;
  fine.finish(VLMValue(), std::nullopt);
  VLMAppCycleManager::log_folder_info_error(fine);
  VLMAppCycleManager::log_folder_list_error(fine);
  EXPECT_EQ(count_lines("folder_info "), 1u);
  EXPECT_EQ(count_lines("multi sync folder list "), 1u);
}

}  // namespace

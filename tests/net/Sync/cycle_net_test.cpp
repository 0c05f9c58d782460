// The refresh cycle against google-fake, on accounts stored as the add-account chain leaves them
// (their folders listed): its start fills the store with every account's folders and counters
// and the Inbox threads; an inbox timer tick with nothing new asks for the
// counters, one page of threads and one minimal batch, and downloads no message.
#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Sync/Cycle/VLMAppCycleManager.h"
#include "SyncNetTest.h"

#include <gtest/gtest.h>

using namespace nova::test;

namespace {

// Counts the refreshes that have ended, which lets a test drive the cycle step by step: start it
// or advance the manual clock, wait for the count to rise, then read the store and the request
// log. The fixture registers one instance with the cycle before starting anything, so no end is
// missed.
class CycleEnds : public XCycleProtocolEventProtocol {
 public:
  // A start adds 0 and an end adds 1, so a refresh still running is not counted.
  void refresh_event(const std::shared_ptr<const VLMMultipleRefreshInfo>&, bool started) override { ended += !started; }
  int ended = 0;  // main thread
};

// Builds a real account manager and refresh cycle on scratch defaults, a scripted network monitor
// and a manual clock, so timer ticks come from the test and not from real time.
class CycleNetTest : public SyncNetTest {
 protected:
  void SetUp() override {
    SyncNetTest::SetUp();
    store_alice_and_bob();
    manager = std::make_shared<VLMAccountManager>(defaults);
    cycle = std::make_shared<VLMAppCycleManager>(VLMAppCycleManager::Services{manager, &reachability, clock});
    cycle->cycle_multi_delegate.add(ends);
  }
  // The order matters: running operations finish first, then the main queue delivers what they
  // posted, and then the cycle goes before the manager it was given. The second drain handles work
  // posted by their destruction, before the base fixture is torn down.
  void TearDown() override {
    cycle->refresh_folder_queue.wait_until_all_operations_are_finished();
    nova::drain_main_queue();
    cycle.reset();
    manager.reset();
    nova::drain_main_queue();
    SyncNetTest::TearDown();
  }

  // Waits for that many refreshes to have ended and the refresh queue to be empty.
  void settle(int refreshes) {
    // The number is a total since the fixture was built, not an increment: settle(1) follows the
    // start and settle(2) the first tick. The main queue has to run while waiting, because the
    // count changes on the main thread.
    ASSERT_TRUE(nova::run_main_until([&] { return ends->ended >= refreshes; }, std::chrono::seconds(60)));
    cycle->refresh_folder_queue.wait_until_all_operations_are_finished();
    nova::drain_main_queue();
  }
  std::int64_t threads_in(const std::shared_ptr<VLMAccountShadow>& shadow, const std::string& label_id) {
    return with_folder(shadow, label_id, [](const VLMFolder& f) { return static_cast<std::int64_t>(f.threads_count()); });
  }
  std::size_t folder_count(const std::shared_ptr<VLMAccountShadow>& shadow) {
    return stack().perform_read([&](nova::data::Transaction& t) { return shadow->account.in(t).folders_count(); });
  }

  // Declared before the defaults, whose path is taken from it during construction; members are
  // initialised in declaration order.
  ScratchFolder scratch;
  nova::UserDefaults defaults{scratch.path() / "defaults.ini"};
  VLMReachability reachability{std::make_shared<nova::ScriptedNetworkMonitor>(true)};
  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<VLMAppCycleManager> cycle;
  std::shared_ptr<CycleEnds> ends = std::make_shared<CycleEnds>();
};

TEST_F(CycleNetTest, TheStartFillsTheStoreWithFoldersCountersAndInboxThreadsAndAQuietTickFetchesNoMessage) {
  cycle->start_cycle();
  settle(1);
  for (const auto& [shadow, mail] : {std::pair{alice, alice_mail}, std::pair{bob, bob_mail}}) {
    SCOPED_TRACE(mail);
    EXPECT_GT(folder_count(shadow), 6u);
    const Counters inbox = counters(shadow, "INBOX");
    EXPECT_EQ(inbox, fake_counters(mail, "INBOX"));
    // The threads stored in the Inbox must match the counter at index 2, so a listing that stopped
    // early would show up here.
    EXPECT_EQ(threads_in(shadow, "INBOX"), inbox[2]);
    EXPECT_GT(inbox[2], 0);
  }

  // Drops the start's requests, so the exact counts below describe the tick alone.
  client().control("DELETE", "/_fake/requests");
  clock->advance(std::chrono::seconds(60));
  settle(2);
  // The log mixes both accounts, so it is filtered by account and the same counts are required of
  // each.
  for (const std::string& mail : {alice_mail, bob_mail}) {
    SCOPED_TRACE(mail);
    std::vector<std::string> methods;
    for (const auto& request : requests()) {
      if (request.value("account", "") != mail) continue;
      const std::string method = request.value("api_method", "");
      methods.push_back(method);
      if (method == "gmail.users.threads.list") {
        EXPECT_EQ(param(request, "maxResults"), "100");
        EXPECT_EQ(param(request, "labelIds"), "INBOX");
      }
      if (method == "gmail.users.threads.get") {
        EXPECT_EQ(param(request, "format"), "minimal");
      }
    }
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "gmail.users.labels.get"), 1);
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "gmail.users.threads.list"), 1);
    EXPECT_GT(std::count(methods.begin(), methods.end(), "gmail.users.threads.get"), 0);
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "gmail.users.messages.get"), 0);
  }
  const auto all = batches();
  // Two for the whole log means one batch for Alice and one for Bob; the per-account counts above
  // cannot tell parts of one batch from parts of several.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& b) { return b.first == "gmail.users.threads.get"; }), 2)
      << "one minimal batch per account";
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& b) { return b.first == "gmail.users.messages.get"; }), 0);
}

}  // namespace

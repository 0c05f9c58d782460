// The thread-list sync under the fake's per-user quota. The client's clock is a manual one, and
// whenever the client waits on it (a Retry-After, the pacing of its quota) the test moves it and
// the fake's quota windows on together, so minutes of quota time pass in moments.
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Sync/ThreadListSyncNetTest.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace nova::test;
using namespace std::chrono_literals;

namespace {

class QuotaRefreshNetTest : public ThreadListSyncNetTest {
 protected:
  void set_quota(int units_per_minute) {
    client().control("PUT", "/_fake/quota", {{"account", alice_mail}, {"units_per_minute", units_per_minute}});
  }
  // The client paces its Gmail calls to this many units a minute (the loopback service's
  // endpoints pace nothing unless told).
  static void pace_client(int units_per_minute) {
    auto endpoints = nova::google::GoogleEndpoints::shared();
    endpoints.gmail_units_per_minute = units_per_minute;
    nova::google::GoogleEndpoints::set_shared(endpoints);
  }

  // The sync of the Inbox, run while quota time is moved on whenever the client waits.
  std::shared_ptr<VLMListSyncThreadOperation> sync_in_quota_time() {
    client().control("DELETE", "/_fake/requests");
    auto op = std::make_shared<VLMListSyncThreadOperation>();
    op->folder_shadow = folder_shadow("INBOX");
    nova::OperationQueue queue{"quota_refresh_net_test", 1};
    queue.add_operation(op);
    const auto hang = std::chrono::steady_clock::now() + 120s;
    while (!op->is_finished()) {
      if (std::chrono::steady_clock::now() > hang) {
        ADD_FAILURE() << "the sync did not end";
        op->cancel();
        break;
      }
      if (clock_->pending_count() == 0) {  // calls on the way: wait for their answers
        std::this_thread::sleep_for(1ms);
        continue;
      }
      const nova::Duration wait = std::max(nova::Duration::zero(), clock_->next_deadline() - clock_->now());
      // The fake moves in whole seconds: it keeps at most a second ahead of the client.
      owed_ += wait;
      if (owed_ > nova::Duration::zero()) {
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(owed_);
        client().control("POST", "/_fake/quota/elapse", {{"seconds", seconds.count()}});
        owed_ -= seconds;
      }
      quota_time += wait;
      clock_->advance(wait);
    }
    op->wait_until_finished();
    return op;
  }

  struct Tally {
    int calls = 0, refused = 0;
  };
  // The Gmail calls of the last sync (batch parts one by one) and how many answered 429.
  Tally tally() {
    Tally t;
    for (const auto& request : gmail_requests_logged()) {
      ++t.calls;
      if (request.value("status", 0) == 429) ++t.refused;
    }
    return t;
  }
  std::vector<nlohmann::json> gmail_requests_logged() {
    std::vector<nlohmann::json> found;
    for (const auto& request : requests()) {
      const std::string method = request.value("api_method", "");
      if (method.rfind("gmail.", 0) == 0) found.push_back(request);
    }
    return found;
  }
  static std::set<std::string> message_ids(const std::vector<Thread>& threads) {
    std::set<std::string> ids;
    for (const Thread& thread : threads) ids.insert(thread.messages.begin(), thread.messages.end());
    return ids;
  }

  std::shared_ptr<nova::ManualClock> clock_ = std::make_shared<nova::ManualClock>();
  nova::Duration quota_time{};

 private:
  nova::Duration owed_{};
};

}  // namespace

TEST_F(QuotaRefreshNetTest, UnderASmallQuotaTheSyncWaitsOutEveryRefusalAndStoresEveryMessage) {
  // 50 threads of two: one threads.list (10 units), 50 threads.get (500) and 100 messages.get
  // (500) against 400 units a rolling minute, and an unpaced client: the last units fit two
  // minutes after the first at the earliest.
  const auto threads = generate(50, 2);
  set_quota(400);
  nova::ScopedClock use(clock_);
  const auto op = sync_in_quota_time();
  ASSERT_FALSE(op->error()) << op->error()->text();
  EXPECT_EQ(in_folder("INBOX"), message_ids(threads));
  EXPECT_EQ(stored_messages(), 100u);
  const Tally t = tally();
  EXPECT_GT(t.refused, 0) << "the quota refused calls";
  // The client waits until the moment each refusal names, less the moments the answer took to
  // reach it, which its manual clock does not see.
  EXPECT_GE(quota_time, 118s) << "the refusals were waited out";
}

TEST_F(QuotaRefreshNetTest, PacedToGmailsRateARefreshOfAThousandThreadsStaysUnderTheQuota) {
  // The benchmark in small: after a first sync of 50 threads an ordinary refresh pages all
  // 1,000 (two messages each, within a day): about 19,600 units, more than one minute's
  // 15,000, against a client paced to Gmail's rate.
  const auto threads = generate(1000, 2, 20 * 3600);
  pace_client(nova::google::kGmailUnitsPerMinute);
  set_quota(nova::google::kGmailUnitsPerMinute);
  nova::ScopedClock use(clock_);
  ASSERT_FALSE(sync_in_quota_time()->error());
  quota_time = {};
  const auto op = sync_in_quota_time();
  ASSERT_FALSE(op->error()) << op->error()->text();
  EXPECT_EQ(in_folder("INBOX"), message_ids(threads));
  const Tally t = tally();
  EXPECT_LT(t.refused * 50, t.calls) << t.refused << " of " << t.calls << " calls refused: under 2% expected";
  // 10 threads.list, 1,000 threads.get and 1,900 messages.get at 225 units a second, once the
  // bucket's first 1,000 units are spent.
  const double units = 10 * 10 + 1000 * 10 + 1900 * 5;
  EXPECT_GE(std::chrono::duration<double>(quota_time).count(), (units - 1000) / 225 - 1) << "paced";
}

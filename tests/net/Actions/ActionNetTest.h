// Alice signed in on google-fake with her labels listed as folders and her mailbox (spam and
// trash included) fetched into the store; an action manager of its own that runs commands end
// to end; readers of the store, the fake's threads and its request log.
#pragma once

#include "Sync/Cycle/VLMAppCycleManager.h"
#include "Accounts/StoredAccountNetTest.h"
#include "Actions/Manager/VLMActionManager.h"
#include "Actions/Operations/VLMActionFolderRefreshTarget.h"
#include "Actions/Operations/VLMActionOperationsInstall.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Sync/Folders/VLMListFoldersConnOperation.h"
#include "Sync/ListSync/VLMListSyncThreadAddMessagesOperation.h"

#include <future>
#include <mutex>
#include <set>

namespace nova::test {

// Records the folders the actions ask to refresh.
class RecordingRefreshTarget : public VLMActionFolderRefreshTarget {
 public:
  void refresh_folder_info(const VLMFolderRef&) override {}
  bool cycle_active() const override { return true; }
  void refresh_folder(const VLMFolderRef& folder) override {
    std::lock_guard lock(mutex);
    refreshed.push_back(folder.id());
  }
  std::vector<nova::data::ObjectId> ids() {
    std::lock_guard lock(mutex);
    return refreshed;
  }
  std::mutex mutex;
  std::vector<nova::data::ObjectId> refreshed;
};

class ActionNetTest : public StoredAccountNetTest {
 protected:
  using Transaction = nova::data::Transaction;

  void SetUp() override {
    StoredAccountNetTest::SetUp();
    vlm_install_action_operations();
    account = store_account(alice_mail);
    auto list = std::make_shared<VLMListFoldersConnOperation>();
    list->account_shadow = account;
    run(std::vector{list});
    ASSERT_FALSE(list->error()) << list->error()->text();
    manager = std::make_unique<VLMActionManager>(VLMPublishedFolder::shared(), [] { return VLMActionManager::ThreadRefs{}; });
    select("INBOX");
  }
  void TearDown() override {
    manager.reset();
    VLMPublishedFolder::shared()->set_folder({});
    StoredAccountNetTest::TearDown();
  }

  // Fetches every message of Alice's mailbox (or those of the query) into the store.
  void fetch_mailbox() {
    const nlohmann::json list = ok(gmail + "/messages?includeSpamTrash=true&maxResults=500");
    std::vector<VLMGmailMessage> entries;
    for (const auto& item : list.value("messages", nlohmann::json::array())) {
      VLMGmailMessage entry;
      entry.source = gmail_message_source::list_entry;
      entry.id = item.at("id").get<std::string>();
      entry.thread_id = item.at("threadId").get<std::string>();
      entries.push_back(entry);
    }
    auto fetch = std::make_shared<VLMListSyncThreadAddMessagesOperation>();
    fetch->folder_shadow = stack().perform_read([&](Transaction& t) { return VLMFolderShadow::make(folder(t, "INBOX")); });
    fetch->gmail_messages = entries;
    run(std::vector{fetch});
    ASSERT_FALSE(fetch->error()) << fetch->error()->text();
    client().control("DELETE", "/_fake/requests");
  }

  // Delivers a message to Alice; its id and thread id.
  std::pair<std::string, std::string> deliver(const std::string& from, const std::vector<std::string>& labels,
                                              const std::string& thread_id = "") {
    static int serial = 0;
    const std::string n = std::to_string(++serial);
    const std::string raw = "From: " + from + "\r\nTo: alice@example.org\r\nSubject: Action " + n +
                            "\r\nMessage-ID: <action-" + n + "@example.com>\r\nDate: Mon, 04 Mar 2024 10:00:00 +0000\r\n\r\n"
                            "Body " + n + "\r\n";
    return deliver_raw(raw, labels, thread_id);
  }
  // Delivers that RFC 822 text to Alice; its id and thread id.
  std::pair<std::string, std::string> deliver_raw(const std::string& raw, const std::vector<std::string>& labels,
                                                  const std::string& thread_id = "") {
    nlohmann::json body = {{"raw", raw}, {"labelIds", labels}};
    if (!thread_id.empty()) body["threadId"] = thread_id;
    const nlohmann::json answer = client().control("POST", "/_fake/accounts/" + alice_mail + "/messages", body);
    return {answer.at("id").get<std::string>(), answer.at("threadId").get<std::string>()};
  }

  VLMFolder folder(Transaction& t, const std::string& label_id) {
    return VLMAccountUtility::folder_with_label_id(account->account.in(t), label_id);
  }
  void select(const std::string& label_id) {
    stack().perform_read([&](Transaction& t) { VLMPublishedFolder::shared()->set_folder(VLMShadowRef<VLMFolder>(folder(t, label_id))); });
  }
  VLMThread thread(Transaction& t, const std::string& gmail_thread_id) {
    return VLMThreadUtility::fetch_thread(account->account.in(t), gmail_thread_id, t);
  }
  std::string label_id_of(const std::string& name) {
    return stack().perform_read([&](Transaction& t) {
      for (const VLMFolder& f : account->account.in(t).folders())
        if (f.path() == name) return f.gmailLabelId().value_or("");
      return std::string();
    });
  }

  // Runs one command on the threads (or messages) of the Gmail ids, in the folder of the label
  // id, and waits for its batch and the counters refreshes it started; the request's error.
  std::optional<VLMError> command(vlm_action_type type, const std::vector<std::string>& thread_ids,
                                  const std::string& current = "INBOX",
                                  const std::function<void(VLMRunActionInfo&, Transaction&)>& more = nullptr) {
    auto info = stack().perform_read([&](Transaction& t) {
      auto request = std::make_shared<VLMRunActionInfo>(VLMShadowRef<VLMFolder>(folder(t, current)));
      request->action_type = type;
      VLMRunActionInfo::Refs<VLMThread> threads;
      for (const std::string& id : thread_ids) threads.emplace_back(thread(t, id));
      if (!threads.empty()) request->threads = threads;
      if (more) more(*request, t);
      return request;
    });
    return run_request(info);
  }

  // Runs the request and waits (at most `cap`) for its batch and the counters refreshes it
  // started; the request's error.
  std::optional<VLMError> run_request(const std::shared_ptr<VLMRunActionInfo>& info,
                                      std::chrono::seconds cap = std::chrono::seconds(60)) {
    auto answered = std::make_shared<std::promise<std::optional<VLMError>>>();
    info->block = [answered](const std::optional<VLMError>& error) { answered->set_value(error); };
    manager->run(info);
    auto future = answered->get_future();
    EXPECT_EQ(future.wait_for(cap), std::future_status::ready) << "the command never ended";
    VLMAppCycleManager::shared()->info_folder_queue.wait_until_all_operations_are_finished();
    return future.get();
  }

  // "state no_run error" of the newest record that names no group.
  std::string last_outcome() {
    return stack().perform_read([&](Transaction& t) {
      auto records = VLMAction::fetch(t, VLMAction::request());
      if (records.empty()) return std::string("no record");
      const VLMAction& record = records.back();
      static const char* states[] = {"created", "running", "retryng", "done", "failed", "canceled"};
      return std::string(states[record.action_run_state()]) + " " + std::to_string(record.action_no_run()) + " " +
             record.action_error().value_or("-");
    });
  }

  // The label ids of the fake's messages of the thread.
  std::set<std::string> fake_labels(const std::string& thread_id) {
    std::set<std::string> labels;
    const nlohmann::json answer = ok(gmail + "/threads/" + thread_id + "?format=minimal");
    for (const auto& message : answer.at("messages"))
      for (const auto& label : message.value("labelIds", nlohmann::json::array())) labels.insert(label.get<std::string>());
    return labels;
  }
  // The label ids of the thread's sort rows (All Mail left out) that show.
  std::set<std::string> shown_rows(const std::string& thread_id) {
    return stack().perform_read([&](Transaction& t) {
      std::set<std::string> rows;
      const VLMThread found = thread(t, thread_id);
      if (!found) return rows;
      for (const VLMThreadSort& row : found.sort_threads()) {
        const std::string id = row.folder().gmailLabelId().value_or("");
        if (id != "ALL MAIL" && row.action_removed() == 0) rows.insert(id);
      }
      return rows;
    });
  }
  // The label ids of the labels.get calls logged, in order.
  std::vector<std::string> counters_refreshed() {
    std::vector<std::string> ids;
    for (const auto& request : requests()) {
      if (request.value("api_method", "") != "gmail.users.labels.get") continue;
      const std::string path = request.value("path", "");
      ids.push_back(path.substr(path.rfind('/') + 1));
    }
    return ids;
  }
  // A fault on the modify, trash or delete call of one thread inside a batch.
  void fault_part(const std::string& path_tail, int status) {
    client().control("POST", "/_fake/faults",
                     {{"path", gmail + "/threads/" + path_tail}, {"scope", "part"}, {"status", status}, {"count", -1}});
  }

  // Starts the retry timer on a manual clock with the network reachable: its first round runs
  // at once, each next one when next_retry_round moves the clock on by the interval.
  void start_retry_timer() {
    manager->retry_clock = retry_round_clock;
    manager->set_reachability(retry_reachability);
    manager->start_retry_timer(30);
  }
  void next_retry_round() { retry_round_clock->advance(std::chrono::seconds(30)); }
  // Waits (at most a minute, a cap against hangs only) until `done` holds with no batch and no
  // local operation left, then for the counters refreshes the batches started.
  void wait_for_actions(const std::function<bool()>& done, const std::string& what) {
    EXPECT_TRUE(nova::run_main_until(
        [&] { return manager->acting() == 0 && manager->action_local_queue.operation_count() == 0 && done(); },
        std::chrono::seconds(60)))
        << what;
    VLMAppCycleManager::shared()->info_folder_queue.wait_until_all_operations_are_finished();
  }
  // "state retry" of the newest record (the state by its number).
  std::string last_state_and_retry() {
    return stack().perform_read([&](Transaction& t) {
      auto records = VLMAction::fetch(t, VLMAction::request());
      if (records.empty()) return std::string("no record");
      return std::to_string(records.back().action_run_state()) + " " + std::to_string(records.back().action_retry());
    });
  }

  std::shared_ptr<VLMAccountShadow> account;
  std::unique_ptr<VLMActionManager> manager;
  std::shared_ptr<nova::ManualClock> retry_round_clock = std::make_shared<nova::ManualClock>();
  std::shared_ptr<VLMSettableActionReachability> retry_reachability = std::make_shared<VLMSettableActionReachability>(true);
};

}  // namespace nova::test

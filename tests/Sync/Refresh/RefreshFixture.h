// The store of VLMFolderSyncFixture (Ann, Ben and Cat enabled in that order, Dan disabled, the
// unified account) with stand-ins for the folder chain's Gmail steps: each notes its call and
// finishes at once with what the test told it, or is held until the test lets it go.
#pragma once

#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Sync/FolderSyncFixture.h"
#include "Sync/Refresh/VLMFolderChainSteps.h"
#include "Sync/Refresh/VLMMultiRefreshFolderOperation.h"
#include "Sync/Refresh/VLMRefreshFolderInfoResult.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class VLMRefreshStandInFixture : public VLMFolderSyncFixture {
 protected:
  // One call of a stand-in: "counters", "sync" or "search", with the folder it was given.
  struct Call {
    std::string step;
    std::string key;  // path + " " + mail
    bool load_more = false;
    bool resync = false;
    std::optional<nova::data::Date> newest;  // the snapshot's dates when the step ran
    std::optional<nova::data::Date> oldest;
    VLMSearchListingRequest search;
  };

  void SetUp() override {
    VLMFolderSyncFixture::SetUp();
    VLMFolderChainSteps steps;
    steps.counters = [this](std::shared_ptr<VLMFolderShadow> shadow) { return stand_in("counters", shadow); };
    steps.thread_list_sync = [this](std::shared_ptr<VLMFolderShadow> shadow, bool load_more, bool resync) {
      return stand_in("sync", shadow, load_more, resync);
    };
    steps.search_listing = [this](const VLMSearchListingRequest& request) {
      return stand_in("search", request.folder_shadow, request.load_more, false, request);
    };
    VLMFolderChainSteps::install(steps);
  }
  void TearDown() override {
    release_all();
    queue.wait_until_all_operations_are_finished();
    VLMFolderChainSteps::reset();
    VLMFolderSyncFixture::TearDown();
  }

  // How the stand-in of that step and folder key ends: with this error, after this store change,
  // or held until released.
  struct Outcome {
    std::optional<VLMError> error;
    std::function<void()> before;
    bool hold = false;
  };
  void when(const std::string& step, const std::string& key, Outcome outcome) {
    std::lock_guard lock(mutex_);
    outcomes_[step + " " + key] = std::move(outcome);
  }

  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // "step key" of every call, in order.
  std::vector<std::string> call_lines() {
    std::vector<std::string> lines;
    for (const Call& call : calls()) lines.push_back(call.step + " " + call.key);
    return lines;
  }
  int most_at_once() {
    std::lock_guard lock(mutex_);
    return most_at_once_;
  }

  // Waits (with a cap that only catches hangs) until `count` stand-ins are held.
  bool wait_held(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return held_.size() >= count; });
  }
  // Lets the stand-in held longest go; false when none is held.
  bool release_first() {
    VLMOperationPtr step;
    {
      std::lock_guard lock(mutex_);
      if (held_.empty()) return false;
      step = held_.front();
      held_.erase(held_.begin());
    }
    finish_step(*step, std::nullopt);
    return true;
  }
  std::size_t held_count() {
    std::lock_guard lock(mutex_);
    return held_.size();
  }
  void release_all() {
    std::vector<VLMOperationPtr> held;
    {
      std::lock_guard lock(mutex_);
      held.swap(held_);
    }
    for (const VLMOperationPtr& step : held) finish_step(*step, std::nullopt);
  }

  // A request's operation run to its end.
  std::shared_ptr<VLMMultiRefreshFolderOperation> refresh(std::shared_ptr<const VLMMultipleRefreshInfo> request) {
    auto op = std::make_shared<VLMMultiRefreshFolderOperation>();
    op->multiple_refresh_info = std::move(request);
    return run(op);
  }
  static std::vector<VLMRefreshFolderInfoResultPtr> results(const VLMBaseOperation& op) {
    std::vector<VLMRefreshFolderInfoResultPtr> list;
    const VLMValue result = op.result();
    if (const auto* values = result.get<VLMValueList>()) {
      for (const VLMValue& value : *values) {
        const auto* one = value.get<VLMRefreshFolderInfoResultPtr>();
        list.push_back(one ? *one : nullptr);
      }
    }
    return list;
  }

  // A message of the account in the folder with that internal date, threaded and sorted.
  void add_message(const Box& box, folder_type type, const std::string& id, nova::data::Date internal_date) {
    stack->perform_sync([&](Transaction& t) {
      VLMMessage message = VLMMessage::create(t);
      message.set_account(box.in(t));
      message.set_gmailMessageId(id);
      message.set_gmailThreadId("t-" + id);
      message.set_date(internal_date);
      message.set_internal_date(internal_date);
      message.set_folders({box.folder(t, type)});
      VLMThreadUtility::add_message_to_thread(box.in(t), message, t);
    });
  }

  // The folder's path, a blank and its account's mail.
  std::string key(const Box& box, folder_type type) {
    return stack->perform_read([&](Transaction& t) { return box.folder(t, type).path().value_or(""); }) + " " + box.mail;
  }
  static nova::data::Date at(std::int64_t seconds) { return nova::data::Date(std::chrono::seconds(seconds)); }

  // What the stand-in sync finishes with: a list of two values.
  static VLMValueList sync_result() { return VLMValueList{std::string("m1"), std::string("m2")}; }

 private:
  VLMOperationPtr stand_in(const std::string& step, const std::shared_ptr<VLMFolderShadow>& shadow, bool load_more = false,
                           bool resync = false, VLMSearchListingRequest search = {}) {
    auto op = std::make_shared<VLMBaseOperation>();
    Call call;
    call.step = step;
    call.key = shadow ? shadow->path + " " + shadow->account_shadow->mail : std::string();
    call.load_more = load_more;
    call.resync = resync;
    call.search = std::move(search);
    op->set_execute_block([this, call, shadow](VLMBaseOperation& self) mutable {
      Outcome outcome;
      {
        std::lock_guard lock(mutex_);
        call.newest = shadow ? shadow->max_message_date : std::nullopt;
        call.oldest = shadow ? shadow->min_message_date : std::nullopt;
        calls_.push_back(call);
        most_at_once_ = std::max(most_at_once_, ++running_);
        if (auto found = outcomes_.find(call.step + " " + call.key); found != outcomes_.end()) outcome = found->second;
        if (outcome.hold) {
          held_.push_back(self.shared_operation());
          changed_.notify_all();
          return;
        }
      }
      if (outcome.before) outcome.before();
      finish_step(self, outcome.error);
    });
    return op;
  }
  void finish_step(VLMBaseOperation& step, std::optional<VLMError> error) {
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    step.finish(error ? VLMValue() : VLMValue(sync_result()), error);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  std::map<std::string, Outcome> outcomes_;
  std::vector<VLMOperationPtr> held_;
  int running_ = 0;
  int most_at_once_ = 0;
};

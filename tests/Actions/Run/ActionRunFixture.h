// Records made by the real creation step in the two-account store, run by the real run chain
// with a stub action operation registered for archive: each record's stub runs a remote step
// whose outcome the test chooses, then the base closing step.
#pragma once

#include "Actions/Records/VLMActionCreateDataOperation.h"
#include "Actions/Run/VLMActionGenericCompleteDataOperation.h"
#include "Actions/Run/VLMActionGenericOperation.h"
#include "Actions/Run/VLMActionMultipleRunOperation.h"
#include "Actions/Run/VLMActionOperationRegistry.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/TwoAccountsFixture.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

enum class stub_outcome { ok, remote_error, cancel, store_throws };

// What the stubs do and saw; shared by every stub of a test.
struct VLMStubActionScript {
  std::function<stub_outcome(const VLMActionShadow&)> decide = [](const VLMActionShadow&) { return stub_outcome::ok; };
  std::mutex mutex;
  std::vector<std::string> ran;                     // zguids, in the order the stubs ran
  std::vector<std::vector<std::string>> removed;    // the folders to remove each stub saw

  static VLMError remote_failure() { return VLMError::foreign("google", 500, "backend error"); }
};

class VLMStubRemoteStep : public VLMOperation<int> {
 public:
  stub_outcome outcome = stub_outcome::ok;
  void execute() override {
    if (outcome == stub_outcome::cancel) {
      cancel();
    } else if (outcome == stub_outcome::remote_error) {
      finish(VLMValue(), VLMStubActionScript::remote_failure());
    } else {
      finish(1, std::nullopt);
    }
  }
};

class VLMStubCloseStep : public VLMActionGenericCompleteDataOperation {
 public:
  stub_outcome outcome = stub_outcome::ok;
  void update_store(const std::shared_ptr<VLMActionShadow>&, nova::data::Transaction&) override {
    if (outcome == stub_outcome::store_throws) throw VLMError(data_error::missing_message);
  }
};

class VLMStubActionOperation : public VLMActionGenericOperation {
 public:
  explicit VLMStubActionOperation(VLMStubActionScript& script) : script_(script) {}
  void run_action(const std::shared_ptr<VLMActionShadow>& shadow) override {
    const stub_outcome outcome = script_.decide(*shadow);
    {
      std::lock_guard lock(script_.mutex);
      script_.ran.push_back(shadow->action_zguid);
      std::vector<std::string> labels;
      for (const auto& folder : shadow->folder_remove_shadow) labels.push_back(folder->gmail_label_id);
      script_.removed.push_back(labels);
    }
    auto remote = std::make_shared<VLMStubRemoteStep>();
    remote->outcome = outcome;
    auto close = VLMActionGenericCompleteDataOperation::make<VLMStubCloseStep>();
    close->outcome = outcome;
    run_children({remote, close}, chain_mode::op_class, vlm_class<VLMStubCloseStep>());
  }

 private:
  VLMStubActionScript& script_;
};

class VLMActionRunFixture : public VLMTwoAccountsFixture {
 protected:
  using Shadows = std::vector<std::shared_ptr<VLMActionShadow>>;

  void SetUp() override {
    VLMTwoAccountsFixture::SetUp();
    VLMActionOperationRegistry::shared().register_factory(
        "action_archive", [this](const VLMActionShadow&) { return std::make_shared<VLMStubActionOperation>(script); });
  }
  void TearDown() override {
    VLMActionOperationRegistry::shared().unregister_factory("action_archive");
    VLMTwoAccountsFixture::TearDown();
  }

  // Archives `count` read threads of Alice's Inbox as one command; the root's shadow.
  std::shared_ptr<VLMActionShadow> archive(int count) {
    auto info = stack->perform_sync([&](Transaction& t) {
      auto request = std::make_shared<VLMRunActionInfo>(VLMShadowRef<VLMFolder>(alice.folder(t, folder_type::inbox)));
      request->action_type = vlm_action_type::archive;
      std::vector<VLMShadowRef<VLMThread>> threads;
      for (int i = 0; i < count; ++i) threads.emplace_back(add_thread(t, alice, {folder_type::inbox}));
      request->threads = threads;
      return request;
    });
    auto create = std::make_shared<VLMActionCreateDataOperation>();
    create->info = info;
    queue.add_operation(create);
    create->wait_until_finished();
    EXPECT_FALSE(create->error()) << create->error()->text();
    return create->typed_result().value().front();
  }

  // Edits the records of the shadows and takes the shadows again.
  Shadows edit(const Shadows& shadows, const std::function<void(const VLMAction&, std::size_t)>& change) {
    return stack->perform_sync([&](Transaction& t) {
      Shadows again;
      for (std::size_t i = 0; i < shadows.size(); ++i) {
        const VLMAction action = shadows[i]->action.in(t);
        change(action, i);
        again.push_back(VLMActionShadow::make(action));
      }
      return again;
    });
  }

  std::shared_ptr<VLMActionMultipleRunOperation> run(const Shadows& batch) {
    auto run = std::make_shared<VLMActionMultipleRunOperation>();
    run->action_multiple_shadow = batch;
    queue.add_operation(run);
    run->wait_until_finished();
    return run;
  }

  // "state no_run error" of the record.
  std::string outcome(const std::shared_ptr<VLMActionShadow>& shadow) {
    return stack->perform_read([&](Transaction& t) { return outcome_of(shadow->action.in(t)); });
  }
  static std::string outcome_of(const VLMAction& action) {
    static const char* states[] = {"created", "running", "retryng", "done", "failed", "canceled"};
    return std::string(states[action.action_run_state()]) + " " + std::to_string(action.action_no_run()) + " " +
           action.action_error().value_or("-");
  }
  // The sub-records of a group, in creation order.
  Shadows subs(const std::shared_ptr<VLMActionShadow>& group) { return group->actions_sub_shadow; }

  VLMStubActionScript script;
  nova::OperationQueue queue{"action-run-test"};
};

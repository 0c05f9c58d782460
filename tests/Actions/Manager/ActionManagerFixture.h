// A manager of its own over the two-account store, with recording compose and interface seams,
// the selection in a published copy of its own, and a stub operation for send_draft records.
#pragma once

#include "Actions/Manager/VLMActionManager.h"
#include "Actions/Run/VLMActionGenericOperation.h"
#include "Actions/Run/VLMActionOperationRegistry.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/TwoAccountsFixture.h"

#include <atomic>
#include <mutex>
#include <vector>

class VLMRecordingRouter : public VLMActionComposeRouter, public VLMActionInterfaceDispatcher {
 public:
  void run_compose_action(const std::shared_ptr<VLMRunActionInfo>& info) override { composed.push_back(info->action_type); }
  void run(const std::shared_ptr<VLMRunActionInfo>& info) override { shown.push_back(info->action_type); }
  std::vector<vlm_action_type> composed, shown;
};

// An action that is done at once, without a closing step.
class VLMInstantActionOperation : public VLMActionGenericOperation {
 public:
  void run_action(const std::shared_ptr<VLMActionShadow>&) override { finish(VLMActionResult{}, std::nullopt); }
};

class VLMActionManagerFixture : public VLMTwoAccountsFixture {
 protected:
  using Shadows = VLMActionManager::Shadows;

  void SetUp() override {
    VLMTwoAccountsFixture::SetUp();
    manager = std::make_unique<VLMActionManager>(selection, [this] { return selected_threads; });
    manager->set_compose_router(router);
    manager->set_interface_dispatcher(router);
    VLMActionOperationRegistry::shared().register_factory(
        "action_send_draft", [](const VLMActionShadow&) { return std::make_shared<VLMInstantActionOperation>(); });
  }
  void TearDown() override {
    settle_manager();
    manager.reset();
    VLMActionOperationRegistry::shared().unregister_factory("action_send_draft");
    VLMTwoAccountsFixture::TearDown();
  }

  // Lets the manager's queues and the main queue run dry, so that no block queued for this
  // manager (its hand-overs, its undo registrations, the compose seam's steps) is left to run
  // once it is gone: the next test of the process would run it on freed memory.
  void settle_manager() {
    if (const std::shared_ptr<VLMRepeater> timer = manager->retry_timer()) timer->pause();
    const auto idle = [this] {
      for (const nova::OperationQueue* queue : {&manager->search_queue, &manager->search_clean_queue,
                                                &manager->action_local_queue, &manager->action_remote_queue,
                                                &manager->sender_queue}) {
        if (queue->operation_count() > 0) return false;
      }
      return true;
    };
    do {
      EXPECT_TRUE(nova::run_main_until(idle, std::chrono::seconds(60))) << "the manager's queues never emptied";
    } while (nova::drain_main_queue() > 0 || !idle());
  }

  void select(folder_type type) {
    stack->perform_read([&](Transaction& t) { selection->set_folder(VLMShadowRef<VLMFolder>(alice.folder(t, type))); });
  }

  // A send_draft record of a new local draft of Alice, alone or below a group; the shadow of
  // the top record and the draft's zguid.
  std::pair<std::shared_ptr<VLMActionShadow>, std::string> send_record(bool in_group) {
    return stack->perform_sync([&](Transaction& t) {
      VLMThread thread = add_thread(t, alice, {folder_type::draft});
      VLMMessage draft = add_message(t, alice, thread, {folder_type::draft}, true);
      VLMAction send = VLMActionUtility::create_action(vlm_action_type::send_draft, t);
      send.set_action_account(alice.in(t));
      send.set_draft(VLMLocalMessage::cast(draft.object()));
      send.set_action_is_retryable(1);
      VLMAction top = send;
      if (in_group) {
        top = VLMActionUtility::create_action(vlm_action_type::act_group, t);
        top.set_action_account(alice.in(t));
        top.set_action_group(1);
        send.set_parent_action(top);
        send.set_action_has_parent(1);
      }
      return std::make_pair(VLMActionShadow::make(top), draft.zguid());
    });
  }

  std::shared_ptr<VLMRunActionInfo> request(vlm_action_type type) {
    auto info = std::make_shared<VLMRunActionInfo>(selection->folder());
    info->action_type = type;
    return info;
  }

  std::shared_ptr<VLMPublishedFolder> selection = std::make_shared<VLMPublishedFolder>();
  std::shared_ptr<VLMRecordingRouter> router = std::make_shared<VLMRecordingRouter>();
  VLMActionManager::ThreadRefs selected_threads;
  std::unique_ptr<VLMActionManager> manager;
};

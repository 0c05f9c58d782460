// The start-up reset and the 30-second retry rounds of the action manager, on a manual clock
// with a scripted reachability monitor, over the two-account store.
#include "ActionManagerFixture.h"
#include "Actions/Records/VLMCleanAllActionsDataOperation.h"
#include "Actions/Records/VLMDeleteActionsDataOperation.h"
#include "Actions/Retry/VLMResetPendingActionDataOperation.h"
#include "Actions/Run/VLMActionGenericCompleteDataOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "support/LogCapture.h"
#include "Platform/Dispatch/Clock.h"
#include "Store/Threads/VLMSortThreadUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>

namespace {

using Key = nova::data::Key;

// A monitor whose answer the test sets; it counts the questions, so a test can wait for a tick
// to have asked.
class VLMScriptedReachability : public VLMSettableActionReachability {
 public:
  using VLMSettableActionReachability::VLMSettableActionReachability;
  bool reachable() const override {
    ++asked;
    return VLMSettableActionReachability::reachable();
  }
  mutable std::atomic<int> asked{0};
};

// The closing step of a record whose store change fails.
class VLMFailingCloseStep : public VLMActionGenericCompleteDataOperation {
 public:
  void update_store(const std::shared_ptr<VLMActionShadow>&, nova::data::Transaction&) override {
    throw VLMError(data_error::missing_message);
  }
};

// A record's run: counts the runs and fails each, so the record stays open for the next round.
class VLMFailingActionOperation : public VLMActionGenericOperation {
 public:
  static inline std::atomic<int> runs{0};
  void run_action(const std::shared_ptr<VLMActionShadow>& shadow) override {
    ++runs;
    auto close = VLMActionGenericCompleteDataOperation::make<VLMFailingCloseStep>();
    close->action_shadow = shadow;
    run_children({close}, chain_mode::op_class, vlm_class<VLMFailingCloseStep>());
  }
};

class ActionRetryResetTest : public VLMActionManagerFixture {
 protected:
  void SetUp() override {
    VLMActionManagerFixture::SetUp();
    VLMFailingActionOperation::runs = 0;
    VLMActionOperationRegistry::shared().register_factory(
        "action_mark_as_starred", [](const VLMActionShadow&) { return std::make_shared<VLMFailingActionOperation>(); });
    manager->retry_clock = clock;
    manager->set_reachability(reachability);
  }
  void TearDown() override {
    VLMActionOperationRegistry::shared().unregister_factory("action_mark_as_starred");
    VLMActionManagerFixture::TearDown();
  }

  // A failed record of Alice over one new Inbox thread, hiding its row; with `subs`, a group
  // above that many failed retryable sub-records. The top record.
  ObjectId failed_record(int subs, int retry = 0, std::int16_t sub_retryable = 1) {
    return stack->perform_sync([&](Transaction& t) {
      auto leaf = [&](VLMAction parent) {
        VLMAction record = VLMActionUtility::create_action(vlm_action_type::mark_as_starred, t);
        record.set_action_account(alice.in(t));
        record.set_action_threads({add_thread(t, alice, {folder_type::inbox})});
        record.set_action_is_retryable(sub_retryable);
        record.set_action_temp_remove_folder(1);
        record.add_to_action_folders_remove(alice.folder(t, folder_type::inbox));
        record.set_action_run_state(raw_value(vlm_action_run_state::failed));
        if (parent) {
          record.set_parent_action(parent);
          record.set_action_has_parent(1);
        }
        for (const VLMThread& thread : record.action_threads()) VLMSortThreadUtility::apply_pending_actions(thread);
        return record;
      };
      if (subs == 0) return leaf(VLMAction()).object_id();
      VLMAction group = VLMActionUtility::create_action(vlm_action_type::act_group, t);
      group.set_action_account(alice.in(t));
      group.set_action_group(1);
      group.set_action_is_retryable(1);
      group.set_action_retry(static_cast<std::int16_t>(retry));
      group.set_action_run_state(raw_value(vlm_action_run_state::failed));
      for (int i = 0; i < subs; ++i) leaf(group);
      return group.object_id();
    });
  }
  // "state retry no_run" of the record.
  std::string state_of(ObjectId id) {
    return stack->perform_read([&](Transaction& t) {
      const VLMAction record(t.object(id));
      return std::to_string(record.action_run_state()) + " " + std::to_string(record.action_retry()) + " " +
             std::to_string(record.action_no_run());
    });
  }
  // Whether the first thread of the record (or of its first sub-record) shows in Alice's Inbox.
  bool row_shown(ObjectId id) {
    return stack->perform_read([&](Transaction& t) {
      VLMAction record(t.object(id));
      if (!record.sub_actions().empty()) record = record.sub_actions().front();
      for (const VLMThreadSort& row : record.action_threads().front().sort_threads())
        if (row.folder() == alice.folder(t, folder_type::inbox)) return row.action_removed() == 0;
      return false;
    });
  }
  // Waits until the stub has run `runs` times in all and every batch and local operation has
  // ended.
  void settle(int runs = 0) {
    EXPECT_TRUE(nova::run_main_until(
        [&] {
          return VLMFailingActionOperation::runs.load() >= runs && manager->acting() == 0 &&
                 manager->action_local_queue.operation_count() == 0;
        },
        std::chrono::seconds(30)))
        << "runs " << VLMFailingActionOperation::runs.load();
  }
  // Starts the timer and waits for what its first tick (when reachable) runs.
  void start_timer(int runs = 0) {
    const int before = reachability->asked.load();
    const bool reachable = reachability->VLMSettableActionReachability::reachable();
    manager->start_retry_timer(30);
    EXPECT_TRUE(nova::run_main_until([&] { return reachability->asked.load() >= before + (reachable ? 2 : 1); },
                                     std::chrono::seconds(30)));
    settle(runs);
  }
  // Moves the clock one interval on, waits for the tick to have asked the monitor and for what
  // it runs.
  void tick(int runs = 0) {
    const int before = reachability->asked.load();
    clock->advance(std::chrono::seconds(30));
    EXPECT_TRUE(nova::run_main_until([&] { return reachability->asked.load() > before; }, std::chrono::seconds(30)));
    settle(runs);
  }

  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  std::shared_ptr<VLMScriptedReachability> reachability = std::make_shared<VLMScriptedReachability>(true);
};

TEST_F(ActionRetryResetTest, AFailedRecordIsRetriedAtTheFirstTickAndAtMostFiveTimes) {
  // A group of two retryable records, and a retryable record standing alone, whose own failure
  // becomes final at its fifth retry.
  struct Case {
    int subs, runs_per_round;
    const char* last_state;
  };
  for (const Case& c : {Case{2, 2, "4 5 0"}, Case{0, 1, "4 5 1"}}) {
    SCOPED_TRACE(c.subs);
    VLMFailingActionOperation::runs = 0;
    const ObjectId top = failed_record(c.subs);
    start_timer(c.runs_per_round);
    // Taken up at once (retryng, retry 1); its records ran and failed again.
    EXPECT_EQ(VLMFailingActionOperation::runs.load(), c.runs_per_round);
    EXPECT_EQ(state_of(top), "4 1 0");
    EXPECT_FALSE(row_shown(top));

    for (int round = 2; round <= 5; ++round) tick(c.runs_per_round * round);
    EXPECT_EQ(VLMFailingActionOperation::runs.load(), 5 * c.runs_per_round);
    EXPECT_EQ(state_of(top), c.last_state);
    tick();
    tick();
    EXPECT_EQ(VLMFailingActionOperation::runs.load(), 5 * c.runs_per_round);
    // Its records' failures are final: the rows they hid are back.
    EXPECT_TRUE(row_shown(top));
  }
}

TEST_F(ActionRetryResetTest, AGroupAtRetryFourRunsOnceMore) {
  const ObjectId group = failed_record(1, 4);
  start_timer(1);
  EXPECT_EQ(VLMFailingActionOperation::runs.load(), 1);
  EXPECT_EQ(state_of(group), "4 5 0");
  tick();
  EXPECT_EQ(VLMFailingActionOperation::runs.load(), 1);
}

TEST_F(ActionRetryResetTest, RecordsNoRoundTakesUpAreNeverRun) {
  // Not retryable alone, a group without a retryable record, a send standing alone (left to the
  // user), and one already final.
  const ObjectId not_retryable = failed_record(0, 0, 0);
  const ObjectId no_retryable_sub = failed_record(1, 0, 0);
  const ObjectId send = send_record(false).first->action.id();
  const ObjectId final_record = failed_record(0);
  stack->perform_sync([&](Transaction& t) {
    VLMAction(t.object(send)).set_action_run_state(raw_value(vlm_action_run_state::failed));
    VLMAction(t.object(final_record)).set_action_no_run(1);
  });
  start_timer();
  tick();
  EXPECT_EQ(VLMFailingActionOperation::runs.load(), 0);
  EXPECT_EQ(state_of(not_retryable), "4 0 0");
  EXPECT_EQ(state_of(no_retryable_sub), "4 0 0");
  EXPECT_EQ(state_of(send), "4 0 0");
  EXPECT_EQ(state_of(final_record), "4 0 1");
}

TEST_F(ActionRetryResetTest, AnUnreachableTickFetchesNothingAndTheNetworkComingBackTicksAtOnce) {
  const ObjectId group = failed_record(1);
  reachability->set_reachable(false);
  start_timer();
  tick();
  EXPECT_EQ(state_of(group), "4 0 0");
  EXPECT_EQ(VLMFailingActionOperation::runs.load(), 0);

  // No clock move: the change alone gives one tick.
  const int before = reachability->asked.load();
  reachability->set_reachable(true);
  EXPECT_TRUE(nova::run_main_until([&] { return reachability->asked.load() > before; }, std::chrono::seconds(30)));
  settle(1);
  EXPECT_EQ(VLMFailingActionOperation::runs.load(), 1);
  EXPECT_EQ(state_of(group), "4 1 0");
}

TEST_F(ActionRetryResetTest, AfterQuittingBeganTheNetworkComingBackGivesNoTick) {
  const ObjectId group = failed_record(1);
  reachability->set_reachable(false);
  start_timer();
  manager->set_terminating();
  reachability->set_reachable(true);
  clock->advance(std::chrono::seconds(90));
  settle();
  EXPECT_EQ(manager->retry_timer()->tick_count(), 0u);
  EXPECT_EQ(state_of(group), "4 0 0");
}

// ---- Start-up reset ---------------------------------------------------------------------------

TEST_F(ActionRetryResetTest, TheResetFailsTheHundredOldestUnfinishedRecords) {
  std::vector<ObjectId> records;
  for (int i = 0; i < 150; ++i) {
    records.push_back(stack->perform_sync([&](Transaction& t) {
      VLMAction record = VLMActionUtility::create_action(vlm_action_type::mark_as_starred, t);
      record.set_action_run_state(static_cast<std::int16_t>(i % 3));  // created, running, retryng
      record.set_action_no_run(1);  // keeps the finality rule out of this count
      return record.object_id();
    }));
  }
  // The records changed in a shuffled order, so creation order and change order differ.
  for (std::size_t i = 0; i < records.size(); i += 7) {
    stack->perform_sync([&](Transaction& t) { VLMAction(t.object(records[i])).set_action_error(std::string("touched")); });
  }
  const auto dates = stack->perform_read([&](Transaction& t) {
    std::vector<std::pair<nova::data::Date, ObjectId>> all;
    for (ObjectId id : records) all.emplace_back(VLMAction(t.object(id)).updateDate().value(), id);
    return all;
  });

  manager->reset_pending_actions();
  settle();
  nova::data::Date newest_failed{};
  nova::data::Date oldest_kept = nova::data::Date::max();
  int failed = 0;
  stack->perform_read([&](Transaction& t) {
    for (const auto& [date, id] : dates) {
      const VLMAction record(t.object(id));
      if (record.action_run_state() == raw_value(vlm_action_run_state::failed)) {
        ++failed;
        newest_failed = std::max(newest_failed, date);
      } else {
        oldest_kept = std::min(oldest_kept, date);
      }
      EXPECT_EQ(record.action_error().value_or("") == "touched", (std::find(records.begin(), records.end(), id) -
                                                                  records.begin()) % 7 == 0);
    }
  });
  EXPECT_EQ(failed, 100);
  EXPECT_LE(newest_failed, oldest_kept);
  // The timer runs after the reset.
  EXPECT_TRUE(nova::run_main_until([&] { return manager->retry_timer() != nullptr; }));
}

TEST_F(ActionRetryResetTest, AResetRecordThatNoRoundTakesUpShowsItsRowsAgain) {
  const ObjectId single = failed_record(0, 0, 0);
  const ObjectId retryable_single = failed_record(0);
  const ObjectId group = failed_record(1);
  stack->perform_sync([&](Transaction& t) {
    for (ObjectId id : {single, retryable_single, group}) {
      VLMAction record(t.object(id));
      record.set_action_run_state(raw_value(vlm_action_run_state::running));
      for (const VLMAction& sub : record.sub_actions()) sub.set_action_run_state(raw_value(vlm_action_run_state::running));
    }
  });
  reachability->set_reachable(false);
  manager->reset_pending_actions();
  settle();
  // The record that is not retryable failed for good: not to run, its row back.
  EXPECT_EQ(state_of(single), "4 0 1");
  EXPECT_TRUE(row_shown(single));
  // The retryable one and the group wait for the retry round, their rows still hidden.
  for (ObjectId id : {retryable_single, group}) {
    EXPECT_EQ(state_of(id), "4 0 0");
    EXPECT_FALSE(row_shown(id));
  }
}

TEST_F(ActionRetryResetTest, TheResetRepairsLocalDrafts) {
  select(folder_type::inbox);
  struct Drafts {
    ObjectId editing, deleted, held, offline, uploaded, cut;
  };
  const Drafts drafts = stack->perform_sync([&](Transaction& t) {
    auto draft = [&](const std::string& gmail_draft_id) {
      VLMThread thread = add_thread(t, alice, {folder_type::inbox});
      return VLMLocalMessage::cast(add_message(t, alice, thread, {folder_type::draft}, true, gmail_draft_id).object());
    };
    VLMLocalMessage editing = draft("r-editing");
    editing.set_local_editing_draft(1);
    editing.set_draft_is_online(1);
    VLMLocalMessage deleted = draft("r-deleted");
    deleted.set_local_deleted_draft(1);
    VLMLocalMessage held = draft("r-held");
    held.set_local_deleted_draft(1);
    VLMAction holder = VLMActionUtility::create_action(vlm_action_type::mark_as_starred, t);
    holder.set_action_is_retryable(1);
    holder.set_action_run_state(raw_value(vlm_action_run_state::failed));
    holder.set_action_threads({held.thread()});
    VLMLocalMessage offline = draft("");
    // Online drafts with uploads: the last one done, or the last one cut short by the end of the
    // run (still running, an earlier one done).
    auto upload = [&](const VLMLocalMessage& of, vlm_action_run_state state) {
      VLMAction record = VLMActionUtility::create_action(vlm_action_type::update_draft, t);
      record.set_draft(of);
      record.set_action_run_state(raw_value(state));
    };
    VLMLocalMessage uploaded = draft("r-uploaded");
    uploaded.set_draft_is_online(1);
    upload(uploaded, vlm_action_run_state::failed);
    upload(uploaded, vlm_action_run_state::done);
    VLMLocalMessage cut = draft("r-cut");
    cut.set_draft_is_online(1);
    upload(cut, vlm_action_run_state::done);
    upload(cut, vlm_action_run_state::running);
    return Drafts{editing.object_id(), deleted.object_id(), held.object_id(),
                  offline.object_id(), uploaded.object_id(), cut.object_id()};
  });

  nova::test::LogCapture log;
  manager->reset_pending_actions();
  settle();
  // The four upload records made above, and one new for each draft to send again.
  const auto new_uploads = [&](Transaction& t) {
    std::vector<VLMAction> made;
    for (const VLMAction& record :
         VLMAction::fetch(t, VLMAction::request().where(Key("action_type") == "action_update_draft"))) {
      if (record.draft_delete_local() == 1) made.push_back(record);
    }
    return made;
  };
  EXPECT_TRUE(nova::run_main_until(
      [&] { return stack->perform_read([&](Transaction& t) { return new_uploads(t).size() >= 2; }); },
      std::chrono::seconds(30)));
  settle();
  stack->perform_read([&](Transaction& t) {
    EXPECT_EQ(VLMLocalMessage(t.object(drafts.editing)).local_editing_draft(), 0);
    EXPECT_FALSE(t.object(drafts.deleted));
    EXPECT_TRUE(t.object(drafts.held));
    std::set<ObjectId> sent_again;
    for (const VLMAction& upload : new_uploads(t)) {
      sent_again.insert(upload.draft().object_id());
      EXPECT_EQ(upload.draft_include_attachments(), 1);
    }
    EXPECT_EQ(sent_again, (std::set<ObjectId>{drafts.offline, drafts.cut}));
  });
}

TEST_F(ActionRetryResetTest, AFailingResetIsLoggedAndTheTimerStillStarts) {
  nova::test::LogCapture log;
  // Without a store the reset's transaction cannot run.
  nova::data::Stack::set_default_stack(nullptr);
  manager->reset_pending_actions();
  manager->action_local_queue.wait_until_all_operations_are_finished();
  nova::data::Stack::set_default_stack(stack);
  ASSERT_TRUE(nova::run_main_until([&] { return manager->retry_timer() != nullptr; }));
  EXPECT_NE(log.text().find("reset_pending_actions "), std::string::npos);
  EXPECT_TRUE(manager->retry_timer()->is_running());
}

TEST_F(ActionRetryResetTest, RecordsAreRemovedOneOrAll) {
  const ObjectId first = failed_record(2);
  const ObjectId second = failed_record(0);
  auto remove = std::make_shared<VLMDeleteActionsDataOperation>();
  remove->action = first;
  manager->action_local_queue.add_operation(remove);
  manager->action_local_queue.wait_until_all_operations_are_finished();
  EXPECT_FALSE(remove->error());
  auto again = std::make_shared<VLMDeleteActionsDataOperation>();
  again->action = remove->action;
  auto all = std::make_shared<VLMCleanAllActionsDataOperation>();
  manager->action_local_queue.add_operation(again);
  manager->action_local_queue.add_operation(all);
  manager->action_local_queue.wait_until_all_operations_are_finished();
  ASSERT_TRUE(again->error());
  EXPECT_TRUE(again->error()->is(action_error::missing_action));
  EXPECT_FALSE(all->error());
  stack->perform_read([&](Transaction& t) {
    EXPECT_FALSE(t.object(second));
    EXPECT_EQ(t.count(VLMAction::request()), 0u);
  });
}

}  // namespace

// The run of a batch: which records run and in which order, and the outcome every record of
// the batch ends with, its parents' state and error, and its hidden rows.
#include "ActionRunFixture.h"
#include "Store/Threads/VLMSortThreadUtility.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Built from the same function the remote stub uses for its error, so the expected text follows
// any change made there.
const std::string remote_text = VLMStubActionScript::remote_failure().localized_description();

TEST_F(VLMActionRunFixture, AGroupWhoseRecordsAreAllDoneRunsNothing) {
  auto group = archive(12);
  // Twelve threads are enough for the creation step to split the command into two records below a
  // group.
  ASSERT_EQ(subs(group).size(), 2u);
  edit(subs(group), [](const VLMAction& action, std::size_t) {
    action.set_action_run_state(raw_value(vlm_action_run_state::done));
    action.set_action_no_run(1);
  });
  // The empty change alters nothing; edit is used to take the group's shadow again after the
  // records below it were marked done.
  const Shadows batch = edit({group}, [](const VLMAction&, std::size_t) {});
  auto op = run(batch);
  EXPECT_FALSE(op->error());
  ASSERT_TRUE(op->result().is_list());
  EXPECT_TRUE(op->result().list()->empty());
  EXPECT_TRUE(script.ran.empty());
  // The group itself ends as running, not done, although both records below it are done.
  EXPECT_EQ(outcome(group), "running 0 -");
}

TEST_F(VLMActionRunFixture, TheOlderRecordRunsFirst) {
  Shadows batch = {archive(1), archive(1)};
  // The first of the batch (B) was made after the second (A).
  batch = edit(batch, [&](const VLMAction& action, std::size_t i) { action.set_createDate(now() + std::chrono::seconds(i ? 1 : 2)); });
  auto op = run(batch);
  EXPECT_FALSE(op->error());
  ASSERT_EQ(script.ran.size(), 2u);
  // batch[0] is dated two seconds ahead and batch[1] one second, so date order is the reverse of
  // list order and a run in list order would fail here.
  EXPECT_EQ(script.ran[0], batch[1]->action_zguid);
  EXPECT_EQ(script.ran[1], batch[0]->action_zguid);
  EXPECT_EQ(op->result().list()->size(), 2u);
  for (const auto& shadow : batch) EXPECT_EQ(outcome(shadow), "done 1 -");
}

TEST_F(VLMActionRunFixture, AnUnmappedTypeStopsTheBatchAndFailsEveryRecord) {
  nova::test::LogCapture log;
  Shadows batch = {archive(1), archive(1)};
  batch = edit(batch, [](const VLMAction& action, std::size_t i) {
    if (i == 1) action.set_action_type(std::string("action_snooze"));
  });
  auto op = run(batch);
  ASSERT_TRUE(op->error());
  EXPECT_TRUE(op->error()->is(action_error::cannot_execute_unmapped));
  // The first record still has the type with a registered stub, yet it does not run either: the
  // unmapped type is found before any record starts.
  EXPECT_TRUE(script.ran.empty());
  // The log names the type without its prefix: "action_snooze" appears as "snooze".
  EXPECT_NE(log.text().find("cannot_execute_unmapped [snooze]"), std::string::npos);
  // Each record stands alone and is retryable: open for the retry round.
  const std::string failed = "failed 0 " + VLMError(action_error::cannot_execute_unmapped).localized_description();
  for (const auto& shadow : batch) EXPECT_EQ(outcome(shadow), failed);
}

TEST_F(VLMActionRunFixture, AFailureBelowAGroupIsFinalOnlyOnceTheGroupUsedItsRetries) {
  // The two counts lie on either side of the limit. At 4 the records below end as "failed 0" and
  // stay open for another round; at 5 they end as "failed 1", which is final.
  for (const std::int16_t group_retry : {4, 5}) {
    SCOPED_TRACE(group_retry);
    script.ran.clear();
    auto group = archive(11);
    // Only the group's count is changed, so the different outcome of the records below comes from
    // their parent and not from their own counts.
    const Shadows batch = edit({group}, [&](const VLMAction& action, std::size_t) { action.set_action_retry(group_retry); });
    script.decide = [](const VLMActionShadow&) { return stub_outcome::store_throws; };
    run(batch);
    const std::string text = VLMError(data_error::missing_message).localized_description();
    for (const auto& sub : subs(group))
      EXPECT_EQ(outcome(sub), "failed " + std::string(group_retry == 5 ? "1 " : "0 ") + text);
    // The group's own no_run stays 0 in both rounds, even when the failures below it are final.
    EXPECT_EQ(outcome(group), "failed 0 " + text);
  }
}

TEST_F(VLMActionRunFixture, ParentsFollowTheirChildren) {
  auto group = archive(12);
  const Shadows children = subs(group);
  ASSERT_EQ(children.size(), 2u);
  // Child 0 gets the earlier date, so its failure is recorded before child 1 succeeds. The group's
  // final state and error depend on that order.
  edit(children, [&](const VLMAction& action, std::size_t i) { action.set_createDate(now() + std::chrono::seconds(i)); });
  const std::string first = children[0]->action_zguid;
  script.decide = [&](const VLMActionShadow& shadow) {
    return shadow.action_zguid == first ? stub_outcome::store_throws : stub_outcome::ok;
  };
  run(edit({group}, [](const VLMAction&, std::size_t) {}));
  EXPECT_EQ(outcome(children[0]), "failed 0 " + VLMError(data_error::missing_message).localized_description());
  // A closing step that throws does not stop the batch, so the next child still runs. A failed
  // remote call does stop it, as a later test shows.
  EXPECT_EQ(outcome(children[1]), "done 1 -");
  // The parent stays failed; the later child's (absent) error replaced its text.
  EXPECT_EQ(outcome(group), "failed 0 -");
}

TEST_F(VLMActionRunFixture, ACancelledRecordIsCanceledAndShowsItsRows) {
  auto shadow = archive(1);
  const auto inbox_row_hidden = [&] {
    return stack->perform_read([&](Transaction& t) {
      const VLMThread thread = shadow->thread_shadow.front()->thread.in(t);
      return VLMThreadUtility::get_thread_sort(thread, alice.folder(t, folder_type::inbox)).action_removed();
    });
  };
  // The row is hidden as soon as the record is created, so the 0 after the run can be put down to
  // the cancel.
  ASSERT_EQ(inbox_row_hidden(), 1);
  script.decide = [](const VLMActionShadow&) { return stub_outcome::cancel; };
  run({shadow});
  // A cancel is final at once, whatever the retry count, and leaves no error text.
  EXPECT_EQ(outcome(shadow), "canceled 1 -");
  EXPECT_EQ(inbox_row_hidden(), 0);
}

TEST_F(VLMActionRunFixture, ASingleFailedRecordStaysOpenUntilItsOwnRetriesAreUsed) {
  // The retry round raises a record's own count before each run; at 5 its failure is final.
  for (const std::int16_t retry : {0, 4, 5}) {
    SCOPED_TRACE(retry);
    auto shadow = archive(1);
    shadow = edit({shadow}, [&](const VLMAction& action, std::size_t) { action.set_action_retry(retry); }).front();
    script.decide = [](const VLMActionShadow&) { return stub_outcome::store_throws; };
    run({shadow});
    const bool final = retry == 5;
    EXPECT_EQ(outcome(shadow),
              "failed " + std::string(final ? "1 " : "0 ") + VLMError(data_error::missing_message).localized_description());
    const std::int16_t hidden = stack->perform_read([&](Transaction& t) {
      const VLMThread thread = shadow->thread_shadow.front()->thread.in(t);
      return VLMThreadUtility::get_thread_sort(thread, alice.folder(t, folder_type::inbox)).action_removed();
    });
    // While another round may still archive the thread, its row stays hidden; the final failure at
    // 5 brings it back to the Inbox.
    EXPECT_EQ(hidden, final ? 0 : 1);
  }
}

TEST_F(VLMActionRunFixture, ARecordThatNeedsUpdateRunsOnItsStoredValues) {
  auto shadow = archive(1);
  shadow = edit({shadow}, [](const VLMAction& action, std::size_t) { action.set_action_needs_update_before_running(1); })
               .front();
  // After the batch was made the record is changed to remove the label instead.
  edit({shadow}, [&](const VLMAction& action, std::size_t) {
    // Only the stored record changes here. The new shadow that edit returns is dropped, so the run
    // below gets the one taken before this change.
    for (const VLMFolder& folder : action.action_account().folders())
      if (folder.gmailLabelId() == "Label_1") action.set_action_folders_remove({folder});
  });
  run({shadow});
  ASSERT_EQ(script.removed.size(), 1u);
  // The stub can see Label_1 only if the record was read from the store again before it ran; the
  // shadow handed to the run still had the old folders.
  EXPECT_EQ(script.removed[0], std::vector<std::string>{"Label_1"});
}

TEST_F(VLMActionRunFixture, RecordsAfterAFailedRemoteCallFailWithItsError) {
  Shadows batch = {archive(1), archive(1), archive(1)};
  // Dates rise with the index, so the records run in batch order and the failing one is in the
  // middle.
  batch = edit(batch, [&](const VLMAction& action, std::size_t i) { action.set_createDate(now() + std::chrono::seconds(i)); });
  const std::string second = batch[1]->action_zguid;
  script.decide = [&](const VLMActionShadow& shadow) {
    return shadow.action_zguid == second ? stub_outcome::remote_error : stub_outcome::ok;
  };
  auto op = run(batch);
  ASSERT_TRUE(op->error());
  EXPECT_EQ(*op->error(), VLMStubActionScript::remote_failure());
  // The third stub never runs; its record takes over the error of the second, while the first
  // keeps its done state.
  EXPECT_EQ(script.ran.size(), 2u);
  EXPECT_EQ(outcome(batch[0]), "done 1 -");
  EXPECT_EQ(outcome(batch[1]), "failed 0 " + remote_text);
  EXPECT_EQ(outcome(batch[2]), "failed 0 " + remote_text);
}

TEST_F(VLMActionRunFixture, ABatchWithoutRecordsOrListFails) {
  auto empty = run({});
  EXPECT_FALSE(empty->error());
  // An empty batch leaves no result at all, unlike a group with nothing left to run, which gives
  // an empty list.
  EXPECT_FALSE(empty->result().has_value());
  // The list is never set here, which is not the same as an empty one and ends in missing_action.
  auto missing = std::make_shared<VLMActionMultipleRunOperation>();
  queue.add_operation(missing);
  missing->wait_until_finished();
  ASSERT_TRUE(missing->error());
  EXPECT_TRUE(missing->error()->is(action_error::missing_action));
}

}  // namespace

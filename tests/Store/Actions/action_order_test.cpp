/*
 * Checks three rules on stored action records: the order in which they are run, which of them may
 * be retried, and which hide their threads at once. Flattening starts from shadows of top records
 * and walks down through the children of groups, so those records need their parent links, group
 * flags and dates set first. The other two tests read the rules from single records, one of them
 * by way of the thread and the message the records belong to.
 */
#include "Store/Actions/VLMActionUtility.h"
#include "Store/TwoAccountsFixture.h"

#include <set>

namespace {

class ActionOrderTest : public VLMTwoAccountsFixture {
 protected:
  // A record of Alice's created at 10:mm of one day.
  VLMAction at_minute(Transaction& t, int minute, const VLMAction& parent = VLMAction()) {
    VLMAction action = VLMAction::create(t);
    action.set_action_type(std::string("action_archive"));
    action.set_action_account(alice.in(t));
    // Stored dates count microseconds. 36,000 seconds is 10:00, so minute 2 becomes (36,000 + 120)
    // * 1,000,000.
    action.set_createDate(nova::data::date_from_stored((36'000LL + minute * 60) * 1'000'000));
    // The default argument is a null record, which means no parent. The link and the flag are set
    // together so that the two agree.
    if (parent) {
      action.set_parent_action(parent);
      action.set_action_has_parent(1);
    }
    // Lets the expectations name a record by its minute instead of its id.
    names[action.object_id()] = minute;
    return action;
  }
  std::vector<int> minutes(const std::vector<std::shared_ptr<VLMActionShadow>>& shadows) {
    std::vector<int> out;
    // Throws for a record that at_minute did not make, so a stray one cannot pass unnoticed.
    for (const auto& shadow : shadows) out.push_back(names.at(shadow->action.id()));
    return out;
  }
  std::map<ObjectId, int> names;
};

// The group's own minute, 2, lies between those of its children, 1 and 3. The leaf of minute 0 is
// passed last but must come out first, ahead of the children, so sorting covers all leaves
// together and not group by group.
TEST_F(ActionOrderTest, FlatteningRunsTheLeavesOldestFirstWithoutTheirGroups) {
  stack->perform_sync([&](Transaction& t) {
    VLMAction chunks = at_minute(t, 2);
    chunks.set_action_group(1);
    at_minute(t, 1, chunks);
    at_minute(t, 3, chunks);
    VLMAction leaf = at_minute(t, 0);
    EXPECT_EQ(minutes(VLMActionUtility::flatten_actions({VLMActionShadow::make(chunks), VLMActionShadow::make(leaf)})),
              (std::vector<int>{0, 1, 3}));

    // Not to run: a child, and a group with everything below it.
    at_minute(t, 4, chunks).set_action_no_run(1);
    // The group is stopped but its child 6 is not; the child is left out only because of the group
    // above it.
    VLMAction stopped = at_minute(t, 5);
    stopped.set_action_group(1);
    stopped.set_action_no_run(1);
    at_minute(t, 6, stopped);
    // A group without children yields nothing; it must not be taken for a leaf and run itself.
    VLMAction empty = at_minute(t, 7);
    empty.set_action_group(1);
    EXPECT_EQ(minutes(VLMActionUtility::flatten_actions({VLMActionShadow::make(chunks), VLMActionShadow::make(leaf),
                                                         VLMActionShadow::make(stopped), VLMActionShadow::make(empty)})),
              (std::vector<int>{0, 1, 3}));

    // Equal dates keep the order of the walk.
    VLMAction same = at_minute(t, 8);
    same.set_createDate(leaf.createDate());
    // Shown as 9, since its date is now that of the leaf, minute 0. The sort has to be stable:
    // passed first, it also comes out first.
    names[same.object_id()] = 9;
    EXPECT_EQ(minutes(VLMActionUtility::flatten_actions({VLMActionShadow::make(same), VLMActionShadow::make(leaf)})),
              (std::vector<int>{9, 0}));
    EXPECT_TRUE(VLMActionUtility::flatten_actions({}).empty());
  });
}

// A record is kept when it is retryable, not marked no-run, neither done nor canceled, and below
// five retries: a failed one is kept at 4 and dropped at 5.
TEST_F(ActionOrderTest, RetryableActionsAreTheRecordsThatMayStillRun) {
  struct Case {
    const char* name;
    vlm_action_run_state state;
    int retry, no_run, retryable;
    bool kept;
  } cases[] = {
      {"created", vlm_action_run_state::created, 0, 0, 1, true},
      {"failed at retry 4", vlm_action_run_state::failed, 4, 0, 1, true},
      {"running", vlm_action_run_state::running, 1, 0, 1, true},
      {"retry 5", vlm_action_run_state::failed, 5, 0, 1, false},
      {"not to run", vlm_action_run_state::created, 0, 1, 1, false},
      {"done", vlm_action_run_state::done, 0, 0, 1, false},
      {"canceled", vlm_action_run_state::canceled, 0, 0, 1, false},
      {"not retryable", vlm_action_run_state::created, 0, 0, 0, false},
  };
  stack->perform_sync([&](Transaction& t) {
    VLMThread thread = add_thread(t, alice, {folder_type::inbox});
    VLMMessage message = thread.messages().front();
    EXPECT_TRUE(VLMActionUtility::retryable_actions(thread).empty());
    std::set<std::string> expected;
    for (const Case& c : cases) {
      VLMAction action = VLMAction::create(t);
      // The case name is stored as the type, so the records that come back can be told apart.
      action.set_action_type(std::string(c.name));
      action.set_action_run_state(raw_value(c.state));
      action.set_action_retry(static_cast<std::int16_t>(c.retry));
      action.set_action_no_run(static_cast<std::int16_t>(c.no_run));
      action.set_action_is_retryable(static_cast<std::int16_t>(c.retryable));
      // Linked to both, because each overload of retryable_actions starts from its own object and
      // both have to give the same records.
      action.add_to_action_threads(thread);
      action.add_to_action_messages(message);
      if (c.kept) expected.insert(c.name);
    }
    for (const std::vector<VLMAction>& kept :
         {VLMActionUtility::retryable_actions(thread), VLMActionUtility::retryable_actions(message)}) {
      // A set, because the order of the records is not part of this test.
      std::set<std::string> names;
      for (const VLMAction& action : kept) names.insert(action.action_type().value_or(""));
      EXPECT_EQ(names, expected);
    }
  });
}

// Trash and delete hide by their type alone, without a folder to remove. The label change hides
// here with the Inbox among its folders to remove, and a record without a type or such a folder
// does not.
TEST_F(ActionOrderTest, RecordsThatHideTheirThreadsAtOnce) {
  stack->perform_sync([&](Transaction& t) {
    struct Case {
      std::optional<std::string> type;
      bool removes_folder, hides;
    } cases[] = {{"action_trash", false, true},          {"action_delete", false, true},
                 {"action_mark_as_starred", false, false}, {"action_modify_label", true, true},
                 {std::nullopt, false, false}};
    for (const Case& c : cases) {
      VLMAction action = VLMAction::create(t);
      action.set_action_type(c.type);
      if (c.removes_folder) action.add_to_action_folders_remove(alice.folder(t, folder_type::inbox));
      EXPECT_EQ(VLMActionUtility::temp_remove_folder(action), c.hides) << c.type.value_or("no type");
    }
  });
}

}  // namespace

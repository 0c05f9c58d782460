// Removing stored action records: one record (with the records below it), or all of them.
#include "Actions/Records/VLMCleanAllActionsDataOperation.h"
#include "Actions/Records/VLMDeleteActionsDataOperation.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/DataOperationFixture.h"

namespace {

using nova::data::ObjectId;
using nova::data::Transaction;

class ActionRecordRemovalTest : public VLMDataOperationFixture {
 protected:
  // A group record with two records below it, and a single record; the ids in that order.
  std::vector<ObjectId> add_records() {
    return stack->perform_sync([](Transaction& t) {
      VLMAction group = VLMAction::create(t);
      group.set_action_group(1);
      // The tests rely on these positions: 0 is the group, 1 and 2 are the records below it, 3 is
      // the single one.
      std::vector<ObjectId> ids{group.object_id()};
      for (int i = 0; i < 2; ++i) {
        VLMAction sub = VLMAction::create(t);
        // The flag and the link to the parent are both set, so the record is marked as a child as
        // well as tied to its group.
        sub.set_action_has_parent(1);
        sub.set_parent_action(group);
        // The records below the group are running and the single one is created, which gives the
        // cleaning test different states to delete.
        sub.set_action_run_state(raw_value(vlm_action_run_state::running));
        ids.push_back(sub.object_id());
      }
      VLMAction single = VLMAction::create(t);
      single.set_action_run_state(raw_value(vlm_action_run_state::created));
      ids.push_back(single.object_id());
      return ids;
    });
  }
  // Counts group, child and single records alike, so a fresh set gives 4.
  std::size_t records() {
    return stack->perform_read([](Transaction& t) { return t.count(VLMAction::request()); });
  }
};

TEST_F(ActionRecordRemovalTest, DeletingARecordTakesItAndTheRecordsBelowIt) {
  const auto ids = add_records();
  auto single = std::make_shared<VLMDeleteActionsDataOperation>();
  single->action = ids[3];
  EXPECT_FALSE(run(single).error());
  // Of the four records only the single one is gone; the group and its two children remain.
  EXPECT_EQ(records(), 3u);

  auto group = std::make_shared<VLMDeleteActionsDataOperation>();
  group->action = ids[0];
  EXPECT_FALSE(run(group).error());
  // Only the group's id was given, yet all three remaining records go.
  EXPECT_EQ(records(), 0u);
}

TEST_F(ActionRecordRemovalTest, DeletingWithoutARecordOrOneAlreadyGoneFails) {
  const auto ids = add_records();
  auto none = std::make_shared<VLMDeleteActionsDataOperation>();
  ASSERT_TRUE(run(none).error());
  EXPECT_TRUE(none->error()->is(action_error::missing_action));

  auto first = std::make_shared<VLMDeleteActionsDataOperation>();
  first->action = ids[3];
  run(first);
  auto again = std::make_shared<VLMDeleteActionsDataOperation>();
  again->action = ids[3];
  ASSERT_TRUE(run(again).error());
  EXPECT_TRUE(again->error()->is(action_error::missing_action));
  // Four were added and one was deleted, so the failed attempts removed nothing.
  EXPECT_EQ(records(), 3u);
}

TEST_F(ActionRecordRemovalTest, CleaningDeletesEveryRecordWhateverItsState) {
  add_records();
  auto clean = std::make_shared<VLMCleanAllActionsDataOperation>();
  EXPECT_FALSE(run(clean).error());
  EXPECT_EQ(records(), 0u);
  // Cleaning an already empty store succeeds, whereas deleting one record that is gone is an
  // error.
  auto empty = std::make_shared<VLMCleanAllActionsDataOperation>();
  EXPECT_FALSE(run(empty).error());
}

}  // namespace

// The monitor updater over a real list monitor: one change set per commit in the owner's
// section, updates kept only for rows on screen, and the identity of the shown list deciding
// which open change set callbacks fill and did-change closes.
#include "ChangeSetRig.h"

#include "Toolkit/Table/VLMOVLTableMonitorUpdater.h"

namespace nova::test {
namespace {

// A table that keeps the change sets handed to it.
class KeepingTable : public OVLTableView {
 public:
  std::vector<std::shared_ptr<VLMOVLSingleTableUpdater>> applied;
  // Records the set instead of changing rows, so the table keeps its five rows and its visible
  // range whatever a test commits.
  void apply_change_set(const std::shared_ptr<VLMOVLSingleTableUpdater>& set) override { applied.push_back(set); }
};

// An owner with a fixed identity, or a new one at every question; notes "will", "did", "refetch".
class NotingOwner : public VLMOVLTableMonitorUpdaterProtocol {
 public:
  std::optional<std::string> guid = "list";
  bool new_every_time = false;
  int asked = 0;
  std::vector<std::string> heard;
  std::optional<std::string> monitor_updater_guid() override {
    ++asked;
    // The count was raised just before, so successive questions give "list 1", "list 2" and so on,
    // and no two answers match.
    return new_every_time ? std::optional<std::string>("list " + std::to_string(asked)) : guid;
  }
  void monitor_updater_will_change(VLMOVLTableMonitorUpdater&) override { heard.push_back("will"); }
  void monitor_updater_did_change(VLMOVLTableMonitorUpdater&) override { heard.push_back("did"); }
  void monitor_updater_did_refetch(VLMOVLTableMonitorUpdater&) override { heard.push_back("refetch"); }
};

class MonitorUpdaterTest : public LayerRig {
 protected:
  // Items ranked 10 … 50; a table 60 points tall with rows of 30 shows rows 0 and 1.
  void SetUp() override {
    // Ranks are added in ascending order, so items[i] starts out at row i of the monitor's list.
    for (std::int64_t rank : {10, 20, 30, 40, 50}) items.push_back(store.add(rank));
    monitor = nova::data::ListMonitor::make(store.stack, store.by_rank());
    table = OVLView::make<KeepingTable>();
    table->row_height = 30;
    table->set_frame({0, 0, 400, 60});
    root->add_sublayer(table);
    // The table has no delegate to ask for a count, so the count is set by hand and the height is
    // then derived from it.
    table->number_of_rows = 5;
    table->update_table_height();
    commit_built();
  }
  // Called by each test rather than in SetUp, so that a test can choose the section or change the
  // owner first.
  void make_updater(std::int64_t section = 0) {
    updater = std::make_unique<VLMOVLTableMonitorUpdater>("none", table, monitor, section, owner);
  }
  // With destinations set, the optional target path is dereferenced unchecked, so ask for it only
  // on moves.
  static std::vector<VLMIndexPath> paths(const std::vector<VLMOVLIndexPathObject>& changes, bool destinations = false) {
    std::vector<VLMIndexPath> out;
    for (const auto& c : changes) out.push_back(destinations ? *c.to_index_path : c.index_path);
    return out;
  }
  // The index is a place in the monitor's current order. The list is sorted by rank, so changing
  // the note updates a row without moving it.
  void set_note(std::size_t index, const char* note) {
    store.commit([&](nova::data::Transaction& t) {
      t.object(monitor->object_at(index)).set_string(*store.item().attribute("note"), note);
    });
  }

  RankedStore store;
  std::vector<nova::data::ObjectId> items;
  std::shared_ptr<nova::data::ListMonitor> monitor;
  std::shared_ptr<KeepingTable> table;
  std::shared_ptr<NotingOwner> owner = std::make_shared<NotingOwner>();
  // Declared last and so destroyed first, while the owner, table, monitor and store it was built
  // on still exist.
  std::unique_ptr<VLMOVLTableMonitorUpdater> updater;
};

TEST_F(MonitorUpdaterTest, ACommitThatInsertsARowGivesOneChangeSetAndLeavesNoneOpen) {
  make_updater();
  // Rank 35 falls between 30 (row 2) and 40 (row 3), hence the insertion at row 3. Adding only
  // commits; the drain that follows lets the change reach the updater.
  const auto added = store.add(35);
  nova::drain_main_queue();
  ASSERT_EQ(table->applied.size(), 1u);
  const auto& set = *table->applied[0];
  EXPECT_EQ(set.guid, "list");
  EXPECT_EQ(paths(set.to_insert), (std::vector<VLMIndexPath>{{0, 3}}));
  EXPECT_EQ(set.to_insert[0].object, added);
  EXPECT_TRUE(set.to_delete.empty());
  EXPECT_TRUE(updater->updaters.empty());
  EXPECT_EQ(owner->heard, (std::vector<std::string>{"will", "did"}));
}

TEST_F(MonitorUpdaterTest, PathsCarryTheEntrysSectionAndAMoveItsSourceAndDestination) {
  make_updater(2);
  store.add(45);  // at 4
  // The ranks are now 10, 20, 30, 40, 45, 50. Raising 20 to 55 takes it from row 1 to the end, row
  // 5. This call also drains the queue, yet the two commits still arrive as separate sets.
  store.set_rank(items[1], 55);  // from 1 to 5 of the six
  ASSERT_EQ(table->applied.size(), 2u);
  EXPECT_EQ(paths(table->applied[0]->to_insert), (std::vector<VLMIndexPath>{{2, 4}}));
  const auto& moved = table->applied[1]->to_move;
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(paths(moved), (std::vector<VLMIndexPath>{{2, 1}}));
  EXPECT_EQ(paths(moved, true), (std::vector<VLMIndexPath>{{2, 5}}));
  EXPECT_EQ(table->applied[1]->section, 2);
}

TEST_F(MonitorUpdaterTest, AnUpdateOffScreenIsDroppedAndTheEmptySetIsNotAppliedButTheOwnerIsTold) {
  make_updater();
  // Row 4 covers 120 to 150 points, below the 60 visible ones, while row 1 covers 30 to 60 and is
  // kept further down.
  set_note(4, "off screen");
  EXPECT_TRUE(table->applied.empty());
  EXPECT_EQ(owner->heard, (std::vector<std::string>{"will", "did"}));
  set_note(1, "on screen");
  ASSERT_EQ(table->applied.size(), 1u);
  EXPECT_EQ(paths(table->applied[0]->to_reload), (std::vector<VLMIndexPath>{{0, 1}}));
}

TEST_F(MonitorUpdaterTest, AnotherListShownMidSetDropsTheCallbacksAndLeavesTheSetOpen) {
  make_updater();
  // The callbacks are called directly, without a commit, so that the identity can change between
  // the opening of a set and its filling.
  updater->list_will_change(*monitor);
  owner->guid = "another list";
  updater->did_insert_object(*monitor, items[0], 0);
  updater->list_did_change(*monitor);
  EXPECT_TRUE(table->applied.empty());
  EXPECT_EQ(owner->heard, (std::vector<std::string>{"will"}));
  // The set opened under "list" matches neither later callback, so it stays in the queue, still
  // empty, and the owner hears no "did".
  ASSERT_EQ(updater->updaters.size(), 1u);
  EXPECT_TRUE(updater->updaters[0]->empty());
}

TEST_F(MonitorUpdaterTest, AnOwnerWithANewIdentityAtEveryQuestionGetsNothingApplied) {
  owner->new_every_time = true;
  make_updater();
  store.add(5);
  store.set_rank(items[2], 60);
  EXPECT_TRUE(table->applied.empty());
  // Each commit opens a set, but the identity has changed by the time it should be filled or
  // closed, so only the "will" calls are heard.
  EXPECT_EQ(owner->heard, (std::vector<std::string>{"will", "will"}));
}

TEST_F(MonitorUpdaterTest, OfTwoOpenSetsOfOneListTheNewerFillsAndClosesFirst) {
  make_updater();
  updater->list_will_change(*monitor);
  updater->list_will_change(*monitor);
  // Both pointers are copied now because closing a set removes it from the vector.
  auto older = updater->updaters[0], newer = updater->updaters[1];
  updater->did_insert_object(*monitor, items[0], 0);
  updater->list_did_change(*monitor);
  ASSERT_EQ(table->applied.size(), 1u);
  EXPECT_EQ(table->applied[0], newer);
  ASSERT_EQ(updater->updaters.size(), 1u);
  EXPECT_EQ(updater->updaters[0], older);
  // With the newer set gone, the same identity now finds the older one, which is closed without
  // being applied.
  updater->list_did_change(*monitor);
  EXPECT_TRUE(updater->updaters.empty());
  EXPECT_EQ(table->applied.size(), 1u);  // the older one was empty
}

TEST_F(MonitorUpdaterTest, ARefetchTellsTheOwnerAndLeavesTheOpenSetAlone) {
  make_updater();
  updater->list_will_change(*monitor);
  updater->did_insert_object(*monitor, items[0], 0);
  updater->list_did_refetch(*monitor);
  EXPECT_EQ(owner->heard, (std::vector<std::string>{"will", "refetch"}));
  ASSERT_EQ(updater->updaters.size(), 1u);
  // The insertion noted before the refetch is still held, so a refetch neither clears nor closes
  // an open set.
  EXPECT_EQ(updater->updaters[0]->to_insert.size(), 1u);
}

TEST_F(MonitorUpdaterTest, TheUpdaterStopsObservingWhenItEnds) {
  make_updater();
  updater.reset();
  store.add(35);
  EXPECT_TRUE(table->applied.empty());
  EXPECT_TRUE(owner->heard.empty());
}

}  // namespace
}  // namespace nova::test

namespace nova::test {
namespace {

TEST(ChangeSetValues, PathObjectsCompareByObjectAndPathAndChangeSetsByIdentity) {
  const nova::data::ObjectId o{nullptr, 3};
  const VLMOVLIndexPathObject plain{o, {0, 5}, std::nullopt};
  const VLMOVLIndexPathObject moved{o, {0, 5}, VLMIndexPath{0, 9}};
  // Equality ignores the destination: a move to row 9 equals a plain entry with the same object
  // and source path.
  EXPECT_EQ(plain, moved);
  EXPECT_NE(plain, (VLMOVLIndexPathObject{nova::data::ObjectId{nullptr, 4}, {0, 5}, std::nullopt}));
  // With equal objects the path decides, section before row: section 0 row 5 sorts before section
  // 1 row 0, and within section 1 row 0 sorts before row 2.
  EXPECT_LT((VLMOVLIndexPathObject{o, {0, 5}, std::nullopt}), (VLMOVLIndexPathObject{o, {1, 0}, std::nullopt}));
  EXPECT_LT((VLMOVLIndexPathObject{o, {1, 0}, std::nullopt}), (VLMOVLIndexPathObject{o, {1, 2}, std::nullopt}));

  VLMOVLSingleTableUpdater a, b, none, other_none;
  a.guid = b.guid = "list";
  a.to_insert.push_back(plain);
  // Only a holds an insertion, yet the two are equal because the guid alone is compared; two sets
  // without a guid are equal too.
  EXPECT_EQ(a, b);
  EXPECT_EQ(none, other_none);
  EXPECT_NE(a, none);
  b.guid = "other";
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace nova::test

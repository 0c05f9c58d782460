// Change sets on a table: a small store of ranked items listed by a real monitor, a controller
// that shows them under one identity, rows whose cell and action layers note the animation hooks,
// and a delegate for scripted change sets. settle() runs frames on the manual clock until every
// change-set operation has finished.
#pragma once

#include "TableRig.h"

#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Model.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Toolkit/Table/VLMOVLTableAnimation.h"
#include "Toolkit/Table/VLMOVLTableViewController.h"
#include "support/TestFolders.h"

#include <any>
#include <string>
#include <vector>

namespace nova::test {

inline const nova::data::Model& ranked_model() {
  static const nova::data::Model* model = [] {
    auto* m = new nova::data::Model("RankedItems");
    m->entity("Item").attribute("rank", nova::data::AttributeType::int64).attribute("note", nova::data::AttributeType::string);
    m->finalize();
    return m;
  }();
  return *model;
}

// Hooks heard by a cell or action layer: "animating 1", "animating 0", "reset", "looks",
// "moved <left>", "completed <left>".
template <class Base>
class NotingLayer : public Base {
 public:
  std::vector<std::string> heard;
  void set_animating(bool flag) override { heard.push_back(std::string("animating ") + (flag ? "1" : "0")); }
  void reset_swipe() override { heard.push_back("reset"); }
  void set_swipe_actions(const std::shared_ptr<VLMOVLTableSwipeActions>&) override { heard.push_back("looks"); }
  void swipe_moved(bool, bool left) override { heard.push_back(std::string("moved ") + (left ? "1" : "0")); }
  void swipe_completed(bool left) override { heard.push_back(std::string("completed ") + (left ? "1" : "0")); }
};
using NotingCell = NotingLayer<OVLCellView>;
using NotingAction = NotingLayer<OVLRowActionView>;

// The vector delegate with noting cell and action layers and a chosen exit for deleted rows.
class ScriptedDelegate : public VectorTableDelegate {
 public:
  VLMOVLTableAnimation exit;
  int exits_asked = 0;
  std::shared_ptr<OVLCellView> new_cell_view(OVLTableView&) override { return OVLView::make<NotingCell>(); }
  std::shared_ptr<OVLRowActionView> new_row_action_view(OVLTableView&) override {
    return OVLView::make<NotingAction>();
  }
  std::shared_ptr<VLMOVLTableAnimation> animation_for_row(OVLTableView&, const std::shared_ptr<OVLRowView>&,
                                                          const std::shared_ptr<VLMOVLTableSwipeActions>&) override {
    ++exits_asked;
    return std::make_shared<VLMOVLTableAnimation>(exit);
  }
};

class ChangeSetRig : public TableRig {
 protected:
  ChangeSetRig() { delegate = scripted; }

  // A change set of items: insertions, deletions, reloads, moves (from, to).
  static std::shared_ptr<VLMOVLSingleTableUpdater> change(std::vector<std::int64_t> inserted,
                                                          std::vector<std::int64_t> deleted,
                                                          std::vector<std::int64_t> reloaded = {},
                                                          std::vector<std::pair<std::int64_t, std::int64_t>> moved = {}) {
    auto set = std::make_shared<VLMOVLSingleTableUpdater>();
    set->guid = "list";
    for (auto i : inserted) set->to_insert.push_back({{}, {0, i}, std::nullopt});
    for (auto i : deleted) set->to_delete.push_back({{}, {0, i}, std::nullopt});
    for (auto i : reloaded) set->to_reload.push_back({{}, {0, i}, std::nullopt});
    for (auto [from, to] : moved) set->to_move.push_back({{}, {0, from}, VLMIndexPath{0, to}});
    return set;
  }
  // The list now has `rows` rows; the set reaches the table as at did-change.
  void apply(const std::shared_ptr<VLMOVLSingleTableUpdater>& set, std::int64_t rows) {
    delegate->rows = rows;
    table->apply_change_set(set);
  }
  static std::size_t queued() { return nova::OperationQueue::main().operation_count(); }
  // Frames until no change-set operation is left (a cap catches a hang).
  void settle() {
    nova::drain_main_queue();
    for (int frame = 0; frame < 200 && queued() > 0; ++frame) frame_after(0.1);
    ASSERT_EQ(queued(), 0u);
  }
  void load(double width, double height, double row_height, std::int64_t rows) {
    make_table(width, height, row_height, rows);
    table->reload_data();
    commit_built();
  }
  static std::int64_t object_of(const OVLRowView& view) { return std::any_cast<std::int64_t>(view.object); }
  std::shared_ptr<OVLRowView> shown(std::int64_t row) const {
    for (const auto& view : table->row_views) {
      if (view->row() == row) return view;
    }
    return nullptr;
  }

  std::shared_ptr<ScriptedDelegate> scripted = std::make_shared<ScriptedDelegate>();
};

// A store of ranked items and a monitor listing them by rank.
class RankedStore {
 public:
  RankedStore() {
    nova::data::StackOptions options;
    options.file = folder.path() / "ranked.sqlite";
    options.model = &ranked_model();
    stack = nova::data::Stack::open(std::move(options));
  }
  const nova::data::Entity& item() const { return ranked_model().entity_ref("Item"); }
  nova::data::FetchRequest by_rank() const { return nova::data::FetchRequest(item()).order_by("rank"); }
  nova::data::ObjectId add(std::int64_t rank) {
    return stack->perform_sync([&](nova::data::Transaction& t) {
      auto o = t.create(item());
      o.set_int(*item().attribute("rank"), rank);
      return o.id();
    });
  }
  void commit(const std::function<void(nova::data::Transaction&)>& body) {
    stack->perform_sync(body);
    nova::drain_main_queue();
  }
  void set_rank(nova::data::ObjectId id, std::int64_t rank) {
    commit([&](nova::data::Transaction& t) { t.object(id).set_int(*item().attribute("rank"), rank); });
  }

  ScratchFolder folder;
  std::shared_ptr<nova::data::Stack> stack;
};

// A controller over the store's list under a fixed identity (or the base's, new at every call).
class RankedListController : public VLMOVLTableViewController {
 public:
  RankedStore* store = nullptr;
  bool fixed_identity = true;
  // Runs right after a change set was handed to the table (before its operation runs).
  std::function<void()> after_change;
  void monitor_updater_did_change(VLMOVLTableMonitorUpdater&) override {
    if (after_change) after_change();
  }
  std::shared_ptr<nova::data::ListMonitor> make_monitor() override {
    return store ? nova::data::ListMonitor::make(store->stack, store->by_rank()) : nullptr;
  }
  std::optional<std::string> monitor_updater_guid() override {
    return fixed_identity ? std::optional<std::string>("ranked") : VLMOVLTableViewController::monitor_updater_guid();
  }
};

}  // namespace nova::test

// The operation that applies one change set's insertions and deletions to its table on the main
// operation queue. It runs until the rows' animation has ended, so the sets that follow wait
// their turn. It holds the table weakly and the change set strongly.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Toolkit/Table/VLMOVLSingleTableUpdater.h"

#include <cstdint>
#include <memory>

class OVLTableView;

class VLMOrvellAnimateOperation : public VLMBaseOperation {
 public:
  std::weak_ptr<OVLTableView> table_view;
  std::shared_ptr<VLMOVLSingleTableUpdater> updater;
  // The set arrived while an earlier one waited: its reloads run when its turn comes.
  bool reload_at_turn = false;
  // The table's reload count when the set arrived: a set from before a reload does nothing.
  std::uint64_t table_reloads = 0;

  // With no table or no change set it finishes at once; else OVLTableView::animate_change_set.
  void execute() override;
};

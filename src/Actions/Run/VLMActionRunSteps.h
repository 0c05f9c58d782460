// The steps inside the run of a batch (VLMActionMultipleRunOperation); nothing else uses them.
#pragma once

#include "Actions/Run/VLMActionGenericCompleteDataOperation.h"
#include "Actions/Run/VLMActionGenericOperation.h"
#include "Actions/Run/VLMActionMultipleRunOperation.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <mutex>
#include <utility>

// The batch of a run step: its own, else the previous operation's result when that is a list of
// shadows (then kept in the field). None: action_error::missing_action.
VLMActionShadowList vlm_resolve_action_batch(VLMBaseOperation& operation, std::optional<VLMActionShadowList>& field);

// Writes one run state into the batch's records and everything below them, leaving out the
// records set not to run with everything below them.
class VLMActionUpdateRunStateDataOperation : public VLMDataOperation<void> {
 public:
  std::optional<VLMActionShadowList> action_multiple_shadow;
  vlm_action_run_state action_run_state = vlm_action_run_state::created;

  void transaction_body(nova::data::Transaction& transaction) override;
  virtual void write_run_state(const std::vector<VLMAction>& actions, vlm_action_run_state state);
};

// Makes the operation of every leaf record, oldest first, and runs them as one chain.
class VLMActionMultipleStartRunOperation : public VLMOperation<VLMActionResult> {
 public:
  std::optional<VLMActionShadowList> action_multiple_shadow;

  void execute() override;

  // The leaf records of `batch` whose action operation never began (all of them when this step
  // never ran).
  VLMActionShadowList unrun_shadows(const VLMActionShadowList& batch) const;

 private:
  mutable std::mutex mutex_;
  bool made_ = false;
  std::vector<std::pair<std::shared_ptr<VLMActionShadow>, std::shared_ptr<VLMActionGenericOperation>>> made_ops_;
};

// The last step of a run: writes the outcome of every record whose operation never began.
class VLMActionUnrunCompleteDataOperation : public VLMActionGenericCompleteDataOperation {
 public:
  std::shared_ptr<VLMActionMultipleStartRunOperation> start_run;
  VLMActionShadowList batch;

  VLMActionResult transaction_body(nova::data::Transaction& transaction) override;
};

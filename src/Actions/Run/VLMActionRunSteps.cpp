/*
 * Carries a batch through its run: the records get their run state, their leaf actions become one
 * chain of operations, and leaves that never began get an outcome at the end. The start step keeps
 * each shadow paired with its operation, and the last step reads those pairs through unrun_shadows
 * to tell which actions began. The pairs and the made_ flag are guarded by a mutex.
 */
#include "Actions/Run/VLMActionRunSteps.h"

#include "Actions/Run/VLMActionNeedsUpdateBeforeRunningDataOperation.h"
#include "Actions/Run/VLMActionOperationRegistry.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Actions/VLMActionUtility.h"

#include <algorithm>

// Only an unset field falls back to the previous result; a set but empty list is a valid batch and
// is returned as it is.
VLMActionShadowList vlm_resolve_action_batch(VLMBaseOperation& operation, std::optional<VLMActionShadowList>& field) {
  if (!field) {
    if (VLMOperationPtr previous = operation.previous_operation()) {
      const VLMValue result = previous->result();
      if (const auto* list = result.get<VLMActionShadowList>()) field = *list;
    }
  }
  if (!field) throw VLMError(action_error::missing_action);
  return *field;
}

// ---- Run state ----------------------------------------------------------------------------------

void VLMActionUpdateRunStateDataOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!action_multiple_shadow) throw VLMError(action_error::missing_action);
  std::vector<VLMAction> actions;
  for (const auto& shadow : *action_multiple_shadow) {
    // A null shadow and a record no longer in the store are treated alike: logged and skipped, so
    // the rest of the batch still gets its state.
    const VLMAction action = shadow ? shadow->action.in(transaction) : VLMAction();
    if (!action) {
      ::log_error("run state missing action");
      continue;
    }
    actions.push_back(action);
  }
  write_run_state(actions, action_run_state);
}

void VLMActionUpdateRunStateDataOperation::write_run_state(const std::vector<VLMAction>& actions,
                                                           vlm_action_run_state state) {
  for (const VLMAction& action : actions) {
    // Skips the whole subtree, because the recursion below is not reached; a sub-action that may
    // itself run keeps its old state when its parent is set not to run.
    if (action.action_no_run() == 1) continue;
    action.set_action_run_state(raw_value(state));
    write_run_state(action.sub_actions(), state);
  }
}

// ---- Start run ----------------------------------------------------------------------------------

void VLMActionMultipleStartRunOperation::execute() {
  const VLMActionShadowList batch = vlm_resolve_action_batch(*this, action_multiple_shadow);
  const VLMActionShadowList flattened = VLMActionUtility::flatten_actions(batch);
  VLMActionOperationRegistry& registry = VLMActionOperationRegistry::shared();

  VLMOperationList ops;
  decltype(made_ops_) made;
  // Every operation is made before any is started. If one record has no usable operation, the
  // throw leaves made_ false and no action of the batch runs.
  for (const auto& shadow : flattened) {
    auto action_op = std::dynamic_pointer_cast<VLMActionGenericOperation>(registry.make_operation(*shadow));
    if (!action_op) throw VLMError(action_error::cannot_execute_action_operation_mismatch);
    if (shadow->act_needs_update_before_running == 1) {
      auto refresh = std::make_shared<VLMActionNeedsUpdateBeforeRunningDataOperation>();
      refresh->action_shadow = shadow;
      // The refresh goes directly before its action in the chain, so it reads the record after the
      // earlier actions have finished.
      ops.push_back(refresh);
    }
    action_op->action_shadow = shadow;
    ops.push_back(action_op);
    made.emplace_back(shadow, action_op);
  }
  {
    // Published before the children are started, so unrun_shadows never sees a running chain
    // without its pairs.
    std::lock_guard lock(mutex_);
    made_ = true;
    made_ops_ = std::move(made);
  }
  if (ops.empty()) {
    finish(VLMValueList{}, std::nullopt);
    return;
  }
  run_children(ops, chain_mode::all);
}

VLMActionShadowList VLMActionMultipleStartRunOperation::unrun_shadows(const VLMActionShadowList& batch) const {
  std::lock_guard lock(mutex_);
  // Without made operations nothing can have begun, so every leaf counts as unrun. An empty list
  // of made operations is different: made_ is then true and the result is empty.
  if (!made_) return VLMActionUtility::flatten_actions(batch);
  VLMActionShadowList unrun;
  for (const auto& [shadow, op] : made_ops_)
    if (!op->action_started()) unrun.push_back(shadow);
  return unrun;
}

// ---- Outcome of the records that never ran ------------------------------------------------------

VLMActionResult VLMActionUnrunCompleteDataOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!start_run) return VLMActionResult{};
  const VLMActionShadowList unrun = start_run->unrun_shadows(batch);
  // The start step's own error comes first; the parent's is used only when that step has none, for
  // instance because it was never run.
  std::optional<VLMError> error = start_run->error();
  if (!error) {
    if (VLMOperationPtr parent = parent_operation()) error = parent->error();
  }
  const Errors errors = error ? Errors(std::vector<VLMError>{*error}) : std::nullopt;
  // With leaves A, B and C where B fails, C never begins and is written failed with B's error.
  // Without an error the canceled flag is true instead.
  for (const auto& shadow : unrun) produce_action_result(shadow, !error, errors, transaction);
  return VLMActionResult{};
}

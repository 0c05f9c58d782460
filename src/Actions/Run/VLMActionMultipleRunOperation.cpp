/*
 * Resolves the batch once and hands the same list to three chained steps: mark the records
 * running, run their operations, then settle the ones that never began.
 */
#include "Actions/Run/VLMActionMultipleRunOperation.h"

#include "Actions/Run/VLMActionRunSteps.h"

void VLMActionMultipleRunOperation::execute() {
  const VLMActionShadowList batch = vlm_resolve_action_batch(*this, action_multiple_shadow);
  if (batch.empty()) {
    finish(VLMValue(), std::nullopt);
    return;
  }
  auto run_state = std::make_shared<VLMActionUpdateRunStateDataOperation>();
  run_state->action_multiple_shadow = batch;
  run_state->action_run_state = vlm_action_run_state::running;
  auto start_run = std::make_shared<VLMActionMultipleStartRunOperation>();
  start_run->action_multiple_shadow = batch;
  // make sets ensure_execution here, so the step also runs after start_run failed or was
  // cancelled.
  auto unrun = VLMActionGenericCompleteDataOperation::make<VLMActionUnrunCompleteDataOperation>();
  unrun->start_run = start_run;
  unrun->batch = batch;
  unrun->propagate_error_to_parent = false;
  run_children({run_state, start_run, unrun}, chain_mode::op_class, vlm_class<VLMActionMultipleStartRunOperation>());
}

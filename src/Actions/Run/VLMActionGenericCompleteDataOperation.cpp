/*
 * Ends an action's run by writing its outcome to the stored record. Errors and cancellation of the
 * earlier operations are looked at first, and only a clean chain reaches update_store, which
 * derived classes override. Every path then goes through produce_action_result, which sets the run
 * state, passes it up to the parents and refreshes the threads. The retry rules live here too and
 * are shared with the retry round and the start-up reset.
 */
#include "Actions/Run/VLMActionGenericCompleteDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Threads/VLMSortThreadUtility.h"

#include <algorithm>

namespace {

constexpr std::int16_t max_retry = 5;

VLMAction top_level(VLMAction action) {
  while (VLMAction parent = action.parent_action()) action = parent;
  return action;
}

}  // namespace

VLMActionResult VLMActionGenericCompleteDataOperation::transaction_body(nova::data::Transaction& transaction) {
  const std::shared_ptr<VLMActionShadow> shadow = find_action_shadow();
  const VLMOperationPtr previous = previous_operation();
  const VLMOperationPtr parent = parent_operation();
  // The previous operation's error takes precedence over the parent's. Errors are also tested
  // before cancellation, so an operation with both is recorded as failed.
  std::optional<VLMError> error = previous ? previous->error() : std::nullopt;
  if (!error && parent) error = parent->error();
  if (error) return produce_action_result(shadow, false, std::vector<VLMError>{*error}, transaction);

  // The parent's cancellation counts only when there is no previous operation.
  const bool cancelled = previous ? previous->is_cancelled() : (parent && parent->is_cancelled());
  if (cancelled) return produce_action_result(shadow, true, std::nullopt, transaction);

  try {
    // Exceptions are turned into a failed result here, so the body returns normally and the
    // failure can be written to the record.
    update_store(shadow, transaction);
  } catch (const VLMError& thrown) {
    return produce_action_result(shadow, false, std::vector<VLMError>{thrown}, transaction);
  } catch (const std::exception&) {
    return produce_action_result(shadow, false, std::vector<VLMError>{vlm_transaction_error(std::current_exception())},
                                 transaction);
  }
  return produce_action_result(shadow, false, std::nullopt, transaction);
}

void VLMActionGenericCompleteDataOperation::update_store(const std::shared_ptr<VLMActionShadow>& /*shadow*/,
                                                         nova::data::Transaction& /*transaction*/) {
  // Without an override the action is recorded as failed with this error.
  throw VLMError(action_error::cannot_execute_none);
}

bool VLMActionGenericCompleteDataOperation::failure_is_final(const VLMAction& action) {
  // The record's own flag and count decide first, whatever its parents say.
  if (action.action_is_retryable() == 0 || action.action_retry() >= max_retry) return true;
  const VLMAction top = top_level(action);
  if (top == action) return !retry_round_takes_up(action);
  // The retry round raises the count of the top record only, so that count limits a sub-record:
  // with the top at 4 another round is possible, at 5 the failure is final.
  return top.action_retry() >= max_retry;
}

bool VLMActionGenericCompleteDataOperation::retry_round_takes_up(const VLMAction& top) {
  const std::vector<VLMAction> subs = top.sub_actions();
  if (!subs.empty()) {
    // One retryable sub-record is enough; the group's own flag is not consulted here.
    return std::any_of(subs.begin(), subs.end(), [](const VLMAction& sub) { return sub.action_is_retryable() == 1; });
  }
  return top.action_is_retryable() == 1 && vlm_action_type_of(top.action_type()) != vlm_action_type::send_draft;
}

VLMActionResult VLMActionGenericCompleteDataOperation::produce_action_result(const std::shared_ptr<VLMActionShadow>& shadow,
                                                                             bool canceled, const Errors& errors,
                                                                             nova::data::Transaction& transaction) {
  VLMActionResult result;
  result.action_shadow = shadow;
  const VLMAction action = shadow ? shadow->action.in(transaction) : VLMAction();
  // With no shadow, or with the record deleted meanwhile, nothing is stored and the result carries
  // just the shadow.
  if (!action) {
    ::log_error("produce_action_result missing action");
    return result;
  }

  // A cancellation closes this record alone; its parents keep their state.
  if (canceled) {
    action.set_action_run_state(raw_value(vlm_action_run_state::canceled));
    action.set_action_no_run(1);
  } else {
    if (errors) {
      result.errors = errors;
      action.set_action_error(errors->empty() ? std::nullopt
                                              : std::optional<std::string>(errors->front().localized_description()));
      action.set_action_run_state(raw_value(vlm_action_run_state::failed));
      if (failure_is_final(action)) action.set_action_no_run(1);
    } else {
      result.success = true;
      action.set_action_run_state(raw_value(vlm_action_run_state::done));
      action.set_action_no_run(1);
    }
    const std::int16_t failed = raw_value(vlm_action_run_state::failed);
    for (VLMAction ancestor = action.parent_action(); ancestor; ancestor = ancestor.parent_action()) {
      // A failed parent stays failed when a later sub-record ends done, so one failure marks the
      // whole group.
      if (ancestor.action_run_state() != failed) ancestor.set_action_run_state(action.action_run_state());
      ancestor.set_action_error(action.action_error());
    }
  }

  // Comes after the state and the no-run flag are written, since the answer concerns the record as
  // it now stands.
  if (!VLMActionUtility::may_still_run(action)) {
    for (const VLMThread& thread : action.action_threads()) VLMSortThreadUtility::apply_pending_actions(thread);
  }
  return result;
}

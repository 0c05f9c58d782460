// The base of the closing store step of every stored action: in one transaction it writes the
// action's outcome into its record (done, failed with the error's text, or canceled) and
// copies it up to the record's parents.
//
// Make it with make<T>(): a step whose needs_store_update is true then has ensure_execution and
// runs even after the operation before it failed or was cancelled. The outcome:
//   - the previous operation's error (else the parent's): failed with it;
//   - the previous operation (without one: the parent) cancelled: canceled;
//   - otherwise update_store; what it throws fails the record (the step itself succeeds, and
//     what update_store changed before it threw is kept with the failed outcome).
//
// A failed record stays open for the retry round (action_no_run 0) only when a round can still
// take it up: it is retryable, its own retry count is below 5, and it lies below a top-level
// record whose retry count is below 5 or is a top-level record that the round takes up
// (retry_round_takes_up). Every other failed record is final (action_no_run 1), like a done or
// canceled one. Once a record is
// no longer pending its threads' sort rows are worked out again in the same transaction, so the
// rows it hid come back unless another pending action hides them.
#pragma once

#include "Actions/Records/VLMActionResult.h"
#include "Actions/Run/VLMActionGenericOperationProtocol.h"
#include "Core/Operations/VLMDataOperation.h"

#include <memory>
#include <optional>
#include <vector>

class VLMActionGenericCompleteDataOperation : public VLMDataOperation<VLMActionResult>,
                                              public VLMActionGenericOperationProtocol {
 public:
  using Errors = std::optional<std::vector<VLMError>>;

  template <class T = VLMActionGenericCompleteDataOperation>
  static std::shared_ptr<T> make() {
    auto step = std::make_shared<T>();
    if (step->needs_store_update()) step->ensure_execution = true;
    return step;
  }

  VLMActionResult transaction_body(nova::data::Transaction& transaction) override;

  virtual bool needs_store_update() { return true; }
  // The action's change of the store after its remote call; the base throws
  // action_error::cannot_execute_none.
  virtual void update_store(const std::shared_ptr<VLMActionShadow>& shadow, nova::data::Transaction& transaction);
  // Writes the outcome (see the header comment) and returns it. A record that is gone is
  // logged ("produce_action_result missing action") and a result without success returned.
  virtual VLMActionResult produce_action_result(const std::shared_ptr<VLMActionShadow>& shadow, bool canceled,
                                                const Errors& errors, nova::data::Transaction& transaction);

  // Whether a failed record is final: no retry round will take it up again.
  static bool failure_is_final(const VLMAction& action);
  // Whether the retry round takes up this failed top-level record while its own retry count is
  // below 5: it has a retryable sub-action, or it stands alone (no sub-action) and is retryable
  // itself. A send standing alone is left to the user: its failure put the draft back in
  // Drafts, where it may be edited or sent again by hand.
  static bool retry_round_takes_up(const VLMAction& top);

 protected:
  const VLMBaseOperation& protocol_operation() const override { return *this; }
};

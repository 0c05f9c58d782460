// The base of the closing store steps of the actions that hide list rows when they are made
// (label changes, trash, delete): a failed record that is not retryable, or whose own retry
// count has reached 5, gets its rows back in the transaction that writes the failure. The
// run chain's base then writes the outcome (and gives back the rows of any record that is no
// longer pending).
//
// Its subclasses share the checks before their store change: the Gmail step's batch result
// must be there, and only failures of the codes a subclass passes over (404, a thread or message
// that no longer exists on the server) let the change go ahead; any other failure anywhere in
// the batch fails the record with the store unchanged.
#pragma once

#include "Actions/Run/VLMActionGenericCompleteDataOperation.h"
#include "Store/Entities/VLMEntities.h"

#include <initializer_list>
#include <vector>

class VLMActionRemovedGenericCompleteDataOperation : public VLMActionGenericCompleteDataOperation {
 public:
  VLMActionResult produce_action_result(const std::shared_ptr<VLMActionShadow>& shadow, bool canceled,
                                        const Errors& errors, nova::data::Transaction& transaction) override;
  // With errors: when the record is not retryable or its own retry count is 5 or more, its
  // threads' rows are worked out again. A record that is gone is logged.
  virtual void reset_thread_for_action_last_error(const std::shared_ptr<VLMActionShadow>& shadow, const Errors& errors,
                                                  nova::data::Transaction& transaction);

 protected:
  // The checks shared by the store changes: the previous step's batch result (none:
  // action_error::missing_action), its failures (the first of a code not in `passed_codes` is
  // thrown), then the action's account in this transaction (gone: data_error::missing_account).
  VLMAccount checked_account(const std::shared_ptr<VLMActionShadow>& shadow, std::initializer_list<int> passed_codes,
                             nova::data::Transaction& transaction) const;
  // The messages of the action: by Gmail message id in message mode, else the live messages
  // (deleted local drafts left out) of its threads, found by Gmail thread id.
  static std::vector<VLMMessage> target_messages(const VLMActionShadow& shadow, const VLMAccount& account,
                                                 bool message_mode, nova::data::Transaction& transaction);
};

// The operation of trash actions: one Gmail batch of trash calls, then, in the store, each
// message (in thread mode the live messages of the record's threads) put into the account's
// Trash folder and taken out of every other folder, the outcome, and a counters refresh of
// Trash and the selected folder.
#pragma once

#include "Actions/Operations/VLMActionRemovedGenericCompleteDataOperation.h"
#include "Actions/Run/VLMActionGenericOperation.h"

class VLMActionTrashOperation : public VLMActionGenericOperation {
 public:
  void run_action(const std::shared_ptr<VLMActionShadow>& shadow) override;
};

// Without a Trash folder on the account: data_error::missing_account.
class VLMActionTrashCompleteDataOperation : public VLMActionRemovedGenericCompleteDataOperation {
 public:
  bool message_mode = false;

  void update_store(const std::shared_ptr<VLMActionShadow>& shadow, nova::data::Transaction& transaction) override;
  // Each message joins `trash` (ranking its sender for a trash) and leaves every other folder.
  static void trash_messages(const std::vector<VLMMessage>& messages, const VLMFolder& trash,
                             nova::data::Transaction& transaction);
};

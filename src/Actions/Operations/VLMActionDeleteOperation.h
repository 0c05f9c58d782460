// The operation of permanent deletes: one Gmail batch of delete calls, then each message (in
// thread mode the live messages of the record's threads) deleted from the store with every
// record it leaves orphaned, and the outcome. No counters refresh follows.
#pragma once

#include "Actions/Operations/VLMActionRemovedGenericCompleteDataOperation.h"
#include "Actions/Run/VLMActionGenericOperation.h"

class VLMActionDeleteOperation : public VLMActionGenericOperation {
 public:
  void run_action(const std::shared_ptr<VLMActionShadow>& shadow) override;
};

// Passes over the failures 404 and the delete's own done code (-3001).
class VLMActionDeleteCompleteOperation : public VLMActionRemovedGenericCompleteDataOperation {
 public:
  bool message_mode = false;

  void update_store(const std::shared_ptr<VLMActionShadow>& shadow, nova::data::Transaction& transaction) override;
};

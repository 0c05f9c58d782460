// Picks the failed top-level records that the retry round runs again: at most `limit` records
// with no parent, failed, still to run and retried fewer than 5 times, the latest change first,
// of which only those the round takes up remain (a record with a retryable sub-record, or a
// retryable record standing alone: VLMActionGenericCompleteDataOperation::retry_round_takes_up).
// Each of them becomes retryng with one retry more; the result is a shadow of each, in that
// order (a shadow that cannot be made ends the body with its error).
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMActionShadow.h"

#include <memory>
#include <vector>

class VLMGetActionToRetryDataOperation : public VLMDataOperation<std::vector<std::shared_ptr<VLMActionShadow>>> {
 public:
  std::int64_t limit = 200;

  std::vector<std::shared_ptr<VLMActionShadow>> transaction_body(nova::data::Transaction& transaction) override;
};

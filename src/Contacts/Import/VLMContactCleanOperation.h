// Deletes every contact row; finishes with the number deleted.
#pragma once

#include "Core/Operations/VLMDataOperation.h"

#include <cstdint>

class VLMContactCleanOperation : public VLMDataOperation<std::int64_t> {
 public:
  std::int64_t transaction_body(nova::data::Transaction& transaction) override;
};

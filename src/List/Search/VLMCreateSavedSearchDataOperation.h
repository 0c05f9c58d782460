// Keeps a searched text as a saved search (lower-cased, first date kept) and prunes the saved
// searches to the ten newest. An empty text is not kept. Without a search:
// data_error::missing_search_info.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Queries/VLMSearchInfo.h"

#include <memory>

class VLMCreateSavedSearchDataOperation : public VLMDataOperation<void> {
 public:
  std::shared_ptr<const VLMSearchInfo> search_info;

  void transaction_body(nova::data::Transaction& transaction) override;
};

// Makes the local draft a composer opens (VLMDraftUtility::create_draft), in one store
// transaction; the result is the new draft's object id. Without opening parameters it fails with
// draft_error.missing_composer_info.
#pragma once

#include "Actions/Manager/VLMComposerLauncher.h"
#include "Core/Operations/VLMDataOperation.h"

#include <optional>

class VLMDraftCreateDataOperation : public VLMDataOperation<nova::data::ObjectId> {
 public:
  std::optional<VLMComposerInfo> composer_info;

  nova::data::ObjectId transaction_body(nova::data::Transaction& transaction) override;
};

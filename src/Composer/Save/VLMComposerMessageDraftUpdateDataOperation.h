// Writes a copy of a composer's message into its stored draft, in one store transaction. The
// result is the draft's object id. Without a message the operation fails with
// draft_error.missing_composer_message; without draft info, or when the draft is no longer
// stored, with draft_error.missing_draft.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Drafts/Model/VLMComposerProxyMessage.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <memory>

class VLMComposerMessageDraftUpdateDataOperation : public VLMDataOperation<nova::data::ObjectId> {
 public:
  std::shared_ptr<VLMLocalMessageInfo> draft_info;
  std::shared_ptr<VLMComposerProxyMessage> composer_message;

  nova::data::ObjectId transaction_body(nova::data::Transaction& transaction) override;
};

// The change of sender of an open composer, in one store transaction: a new local draft for the
// chosen account or alias (stored under the alias's owner) made from what the user has written
// (VLMDraftUtility::duplicate_draft); the old draft is left as it is (the composer then deletes
// it with a delete_draft action). Queue it on the composer's own queue with a copy of the model
// taken on the main thread.
//
//   auto change = std::make_shared<VLMDraftChangeSenderDataOperation>();
//   change->account = VLMShadowRef<VLMAccount>(chosen);      // an account or an alias
//   change->draft = VLMShadowRef<VLMLocalMessage>(old_draft);
//   change->composer_message = model.mutable_copy();
//   // completion: done.error(), or done.result().get<VLMShadowRef<VLMLocalMessage>>(): the new draft
//
// Errors, in this order: no composer_message, draft_error.missing_composer_message; no draft or
// a draft no longer stored, draft_error.missing_draft; no account or an account no longer
// stored, draft_error.missing_sender; then those of duplicate_draft. The result is handed on as
// VLMCommittedDraftDataOperation says.
#pragma once

#include "Drafts/Model/VLMComposerProxyMessage.h"
#include "Drafts/Save/VLMCommittedDraftDataOperation.h"

#include <memory>

class VLMDraftChangeSenderDataOperation : public VLMCommittedDraftDataOperation {
 public:
  VLMShadowRef<VLMAccount> account;
  VLMShadowRef<VLMLocalMessage> draft;
  std::shared_ptr<VLMComposerProxyMessage> composer_message;

  VLMShadowRef<VLMLocalMessage> transaction_body(nova::data::Transaction& transaction) override;
};

/*
 * Resolves the stored references inside the transaction and hands live rows to duplicate_draft.
 * Each check throws before anything is duplicated, and their order decides which error is reported
 * when several inputs are missing.
 */
#include "Drafts/Save/VLMDraftChangeSenderDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Drafts/Create/VLMDraftUtility.h"

VLMShadowRef<VLMLocalMessage> VLMDraftChangeSenderDataOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!composer_message) throw VLMError(draft_error::missing_composer_message);
  const VLMLocalMessage old_draft = draft.in(transaction);
  if (!old_draft) throw VLMError(draft_error::missing_draft);
  const VLMAccount sender = account.in(transaction);
  if (!sender) throw VLMError(draft_error::missing_sender);
  return VLMShadowRef<VLMLocalMessage>(VLMDraftUtility::duplicate_draft(sender, old_draft, *composer_message, transaction));
}

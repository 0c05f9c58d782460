/*
 * Passes composer_info by reference to create_draft within the transaction and wraps the new row
 * in a reference usable after it.
 */
#include "Drafts/Save/VLMDraftCreateDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Drafts/Create/VLMDraftUtility.h"

VLMShadowRef<VLMLocalMessage> VLMDraftCreateDataOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!composer_info) throw VLMError(draft_error::missing_composer_info);
  return VLMShadowRef<VLMLocalMessage>(VLMDraftUtility::create_draft(*composer_info, transaction));
}

/*
 * Works on a copy of the opening parameters, so composer_info stays as given; missing parameters
 * and an empty draft both leave the transaction body by throwing.
 */
#include "Composer/Manager/VLMDraftCreateDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Drafts/Create/VLMDraftUtility.h"

nova::data::ObjectId VLMDraftCreateDataOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!composer_info) throw VLMError(draft_error::missing_composer_info);
  VLMComposerInfo info = *composer_info;
  const VLMLocalMessage draft = VLMDraftUtility::create_draft(info, transaction);
  if (!draft) throw VLMError(draft_error::cannot_create_draft);
  return draft.object_id();
}

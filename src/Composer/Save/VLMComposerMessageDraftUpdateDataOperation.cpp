/*
 * Writes the composed message into its existing draft inside a transaction and returns the draft's
 * object id.
 */
#include "Composer/Save/VLMComposerMessageDraftUpdateDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Drafts/Create/VLMDraftUtility.h"
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"

nova::data::ObjectId VLMComposerMessageDraftUpdateDataOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!composer_message) throw VLMError(draft_error::missing_composer_message);
  if (!draft_info) throw VLMError(draft_error::missing_draft);
  const VLMLocalMessage draft = VLMDraftUtility::fetch_draft(*draft_info, transaction);
  // A draft that can no longer be fetched fails with the same error as a missing draft info,
  // before the message is touched.
  if (!draft) throw VLMError(draft_error::missing_draft);
  // Set before the update, so that update_draft gets the message with the current value.
  composer_message->end_editing = draft_info->end_editing;
  VLMComposerProxyMessageUtility::update_draft(draft, *composer_message, transaction);
  return draft.object_id();
}

#include "Formats/Mime/VLMCreateMimeDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Formats/Mime/VLMMimeUtility.h"

VLMMimeData VLMCreateMimeDataOperation::create_mime(nova::data::Transaction& transaction) {
  if (!draft) throw VLMError(draft_error::missing_draft);
  const VLMLocalMessage local_message = draft->local_message.in(transaction);
  if (!local_message) throw VLMError(draft_error::missing_draft);
  return VLMMimeUtility::build_mime_data(local_message, include_attachments);
}

/*
 * Selects one attachment for the background pass and returns its snapshot as a list, the form the
 * following download step reads.
 */
#include "Sync/Attachments/VLMAttachmentsFetchExtractOperation.h"

#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMAttachmentShadow.h"

using nova::data::Key;

VLMValueList VLMAttachmentsFetchExtractOperation::transaction_body(nova::data::Transaction& transaction) {
  // Descending date order with a limit of one is what makes the single row the newest.
  const auto request = VLMAttachment::request()
                           .where(Key("downloaded") == 0 && Key("is_local") == 0 && Key("is_signature") == 0 &&
                                  Key("is_temp") == 0)
                           .order_by("date", false)
                           .limit(1);
  VLMValueList shadows;
  for (const VLMAttachment& attachment : VLMAttachment::fetch(transaction, request))
    shadows.emplace_back(VLMAttachmentShadow::make(attachment));
  return shadows;
}

// The attachments of a message to download, read in one transaction: through the type filter,
// and (unless forced) only those not downloaded yet, in the order the store gives them. Result:
// their snapshots; an attachment whose snapshot cannot be made is logged and left out.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMMessageShadow.h"

#include <memory>

class VLMAttachmentsMessageExtractOperation : public VLMDataOperation<VLMValueList> {
 public:
  std::shared_ptr<VLMMessageShadow> message_shadow;
  bool force = false;
  attachment_type_filter filter_type = attachment_type_filter::all;

  // Throws data_error.missing_message without snapshot or when the message is gone.
  VLMValueList transaction_body(nova::data::Transaction& transaction) override;
};

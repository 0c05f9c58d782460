// The attachments of a thread to download, read in one transaction: those of every message of
// the thread except locally deleted drafts, through the type filter, and (unless forced) only
// those not downloaded yet. Result: their snapshots; an attachment whose snapshot cannot be made
// is logged and left out.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMThreadShadow.h"

#include <memory>

class VLMAttachmentsThreadExtractOperation : public VLMDataOperation<VLMValueList> {
 public:
  std::shared_ptr<VLMThreadShadow> thread_shadow;
  bool force = false;
  attachment_type_filter filter_type = attachment_type_filter::all;

  // Throws data_error.missing_thread without snapshot or when the thread is gone.
  VLMValueList transaction_body(nova::data::Transaction& transaction) override;
};

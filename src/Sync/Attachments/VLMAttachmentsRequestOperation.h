// What the thread and the message attachment downloads share: a chain of the subclass's extract
// step and a VLMAttachmentMultipleOperation, one at a time, finishing with the last one's result
// (the snapshots of the attachments downloaded), or with an error and no list when any
// attachment failed.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Enums/VLMStoredEnums.h"

class VLMAttachmentsRequestOperation : public VLMOperation<VLMValueList> {
 public:
  bool force = false;
  attachment_type_filter filter_type = attachment_type_filter::all;

 protected:
  void run_with_extract(VLMOperationPtr extract);
};

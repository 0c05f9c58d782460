// A background pass over missing attachments: downloads the newest attachment still to
// download (VLMAttachmentsFetchExtractOperation). Nothing schedules it yet. Result: the list
// (at most one element) of the attachment downloaded.
#pragma once

#include "Core/Operations/VLMOperation.h"

class VLMAttachmentsFetchBunchOperation : public VLMOperation<VLMValueList> {
 public:
  int bunch = 1;

  void execute() override;
};

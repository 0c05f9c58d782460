// Downloads the attachments of a thread (see VLMAttachmentsThreadExtractOperation for which),
// one after the other.
#pragma once

#include "Store/Shadows/VLMThreadShadow.h"
#include "Sync/Attachments/VLMAttachmentsRequestOperation.h"

#include <memory>

class VLMAttachmentsThreadOperation : public VLMAttachmentsRequestOperation {
 public:
  std::shared_ptr<VLMThreadShadow> thread_shadow;

  void execute() override;
};

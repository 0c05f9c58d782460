// Downloads the attachments of a message (see VLMAttachmentsMessageExtractOperation for which),
// one after the other.
#pragma once

#include "Store/Shadows/VLMMessageShadow.h"
#include "Sync/Attachments/VLMAttachmentsRequestOperation.h"

#include <memory>

class VLMAttachmentsMessageOperation : public VLMAttachmentsRequestOperation {
 public:
  std::shared_ptr<VLMMessageShadow> message_shadow;

  void execute() override;
};

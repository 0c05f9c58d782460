// The download of one attachment: its users.messages.attachments.get (on the account of the
// attachment's message), then its store and file step. Result: the attachment's new snapshot.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Shadows/VLMAttachmentShadow.h"

#include <memory>

class VLMSingleAttachmentOperation : public VLMOperation<std::shared_ptr<VLMAttachmentShadow>> {
 public:
  std::shared_ptr<VLMAttachmentShadow> attach_shadow;

  // Fails with data_error.missing_attachment without a snapshot.
  void execute() override;
};

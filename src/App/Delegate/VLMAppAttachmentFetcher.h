// The compose commands' fetch of a message's attachments, served by the attachment manager
// (VLMAttachmentManager::fetch_message_attachments). Installed at start-up.
#pragma once

#include "Actions/Manager/VLMComposerLauncher.h"

class VLMAppAttachmentFetcher : public VLMAttachmentFetcher {
 public:
  void fetch_message_attachments(const VLMShadowRef<VLMMessage>& message, Completion completion) override;
};

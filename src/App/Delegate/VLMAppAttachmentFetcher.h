// The compose commands' fetch of a message's attachments, served by the attachment manager
// (VLMAttachmentManager::fetch_message_attachments) on a queue of the fetcher's own: a reply or
// forward waits for this download before its composer opens, so it must not go with the
// viewer's cancel of the shared download queue when the application resigns active. Installed
// at start-up.
#pragma once

#include "Actions/Manager/VLMComposerLauncher.h"
#include "Platform/Dispatch/OperationQueue.h"

class VLMAppAttachmentFetcher : public VLMAttachmentFetcher {
 public:
  void fetch_message_attachments(const VLMShadowRef<VLMMessage>& message, Completion completion) override;

 private:
  // Serial: one message's download after the other.
  nova::OperationQueue queue_{"compose_attachment_queue", 1};
};

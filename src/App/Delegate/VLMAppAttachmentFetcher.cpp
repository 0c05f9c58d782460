/*
 * Passes a message's attachment download to the shared attachment manager on the fetcher's own
 * queue, and reports just the error, if any, to the caller, dropping the list.
 */
#include "App/Delegate/VLMAppAttachmentFetcher.h"

#include "Sync/Attachments/VLMAttachmentManager.h"

void VLMAppAttachmentFetcher::fetch_message_attachments(const VLMShadowRef<VLMMessage>& message, Completion completion) {
  VLMAttachmentManager::shared().fetch_message_attachments(
      message,
      [completion = std::move(completion)](const std::optional<VLMAttachmentManager::AttachmentList>&,
                                           const std::optional<VLMError>& error) {
        if (completion) completion(error);
      },
      queue_);
}

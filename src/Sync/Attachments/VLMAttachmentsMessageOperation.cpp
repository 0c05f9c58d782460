/*
 * Copies the request's snapshot, force flag and type filter into a message extract step, then
 * starts the shared chain.
 */
#include "Sync/Attachments/VLMAttachmentsMessageOperation.h"

#include "Sync/Attachments/VLMAttachmentsMessageExtractOperation.h"

void VLMAttachmentsMessageOperation::execute() {
  auto extract = std::make_shared<VLMAttachmentsMessageExtractOperation>();
  extract->message_shadow = message_shadow;
  extract->force = force;
  extract->filter_type = filter_type;
  run_with_extract(std::move(extract));
}

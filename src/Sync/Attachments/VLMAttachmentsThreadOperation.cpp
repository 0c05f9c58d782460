/*
 * Copies the request's snapshot, force flag and type filter into a thread extract step, then
 * starts the shared chain.
 */
#include "Sync/Attachments/VLMAttachmentsThreadOperation.h"

#include "Sync/Attachments/VLMAttachmentsThreadExtractOperation.h"

void VLMAttachmentsThreadOperation::execute() {
  auto extract = std::make_shared<VLMAttachmentsThreadExtractOperation>();
  extract->thread_shadow = thread_shadow;
  extract->force = force;
  extract->filter_type = filter_type;
  run_with_extract(std::move(extract));
}

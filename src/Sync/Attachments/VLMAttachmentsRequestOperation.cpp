/*
 * Runs the given extract step, then a download step that reads the extracted list.
 */
#include "Sync/Attachments/VLMAttachmentsRequestOperation.h"

#include "Sync/Attachments/VLMAttachmentMultipleOperation.h"

void VLMAttachmentsRequestOperation::run_with_extract(VLMOperationPtr extract) {
  run_children({std::move(extract), std::make_shared<VLMAttachmentMultipleOperation>()}, chain_mode::last);
}

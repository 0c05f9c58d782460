/*
 * Chains the step that picks an attachment with the download step, which reads its list from that
 * result.
 */
#include "Sync/Attachments/VLMAttachmentsFetchBunchOperation.h"

#include "Sync/Attachments/VLMAttachmentMultipleOperation.h"
#include "Sync/Attachments/VLMAttachmentsFetchExtractOperation.h"

void VLMAttachmentsFetchBunchOperation::execute() {
  run_children({std::make_shared<VLMAttachmentsFetchExtractOperation>(), std::make_shared<VLMAttachmentMultipleOperation>()},
               chain_mode::last);
}

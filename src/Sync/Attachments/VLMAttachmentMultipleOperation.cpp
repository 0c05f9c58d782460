/*
 * Builds one single-attachment download per snapshot and leaves run_children to run them and
 * collect their results. The snapshots come from the field or, when it is unset, from the
 * preceding step of the chain.
 */
#include "Sync/Attachments/VLMAttachmentMultipleOperation.h"

#include "Sync/Attachments/VLMAttachmentShadowList.h"
#include "Sync/Attachments/VLMSingleAttachmentOperation.h"

void VLMAttachmentMultipleOperation::execute() {
  if (!attach_multiple_shadow) {
    const VLMOperationPtr previous = previous_operation();
    if (previous) attach_multiple_shadow = vlm_attachment_list::shadows_in(previous->result());
  }
  if (!attach_multiple_shadow || attach_multiple_shadow->empty()) {
    finish(VLMValueList(), std::nullopt);
    return;
  }
  VLMOperationList downloads;
  for (const std::shared_ptr<VLMAttachmentShadow>& shadow : *attach_multiple_shadow) {
    auto single = std::make_shared<VLMSingleAttachmentOperation>();
    single->attach_shadow = shadow;
    // With three attachments and a failing second one, these flags let the third still run.
    single->cancel_interrupt_chain = false;
    single->error_interrupt_chain = false;
    single->propagate_error_to_parent = false;
    downloads.push_back(std::move(single));
  }
  run_children(downloads, chain_mode::all);
}

/*
 * Builds the two-step chain that unrolls a folder and empties what it stands for, and runs it with
 * the operation itself as the progress delegate. The unrolling has to come directly before the
 * emptying, which takes its folder list from the previous operation's result.
 */
#include "Actions/Emptying/VLMCleanLabelFromMessagesOperation.h"

#include "Actions/Emptying/VLMCleanLabelFromMessagesMutlipleConnOperation.h"
#include "Sync/Folders/VLMUnrollFolderUtilityOperation.h"

VLMOperationList vlm_clean_label_chain(const VLMShadowRef<VLMFolder>& folder, bool delete_messages,
                                       std::weak_ptr<VLMCleanLabelFromMessagesMutlipleConnOperationProtocol> delegate) {
  auto unroll = std::make_shared<VLMUnrollFolderUtilityOperation>();
  unroll->folder = folder;
  auto empty = std::make_shared<VLMCleanLabelFromMessagesMutlipleConnOperation>();
  empty->delete_ = delete_messages;
  empty->clean_label_delegatex = std::move(delegate);
  return {unroll, empty};
}

void VLMCleanLabelFromMessagesOperation::execute() {
  // Passed on as a weak pointer, so the child steps do not own the operation that runs them.
  auto self = std::static_pointer_cast<VLMCleanLabelFromMessagesOperation>(shared_operation());
  run_children(vlm_clean_label_chain(folder, delete_, self), chain_mode::last);
}

/*
 * Chains two steps: the unrolled folders reach the counter step as its previous result, so
 * unrolling must run first.
 */
#include "Sync/Folders/VLMFolderInfoConnOperation.h"

#include "Sync/Folders/VLMMultipleFolderInfoConnOperation.h"
#include "Sync/Folders/VLMUnrollFolderMultipleUtilityOperation.h"

void VLMFolderInfoConnOperation::execute() {
  auto unroll = std::make_shared<VLMUnrollFolderMultipleUtilityOperation>();
  unroll->folder = folder;
  run_children({unroll, std::make_shared<VLMMultipleFolderInfoConnOperation>()}, chain_mode::op_last);
}

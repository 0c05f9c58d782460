/*
 * Builds the steps with the same account and hands them over as one chain. The merge must directly
 * follow the listing, because it reads the labels from the operation before it.
 */
#include "Sync/Folders/VLMListFoldersConnOperation.h"

#include "Sync/Folders/VLMCountersFoldersConnOperation.h"
#include "Sync/Folders/VLMListFoldersDataOperation.h"
#include "Sync/Folders/VLMListFoldersGmailOperation.h"

void VLMListFoldersConnOperation::execute() {
  auto list = std::make_shared<VLMListFoldersGmailOperation>();
  list->account_shadow = account_shadow;
  auto merge = std::make_shared<VLMListFoldersDataOperation>();
  merge->account_shadow = account_shadow;
  VLMOperationList steps = {list, merge};
  if (calculate_counters) {
    auto counters = std::make_shared<VLMCountersFoldersConnOperation>();
    counters->account_shadow = account_shadow;
    steps.push_back(counters);
  }
  // Picks the result by class, not position, as the counters step may follow the merge.
  run_children(steps, chain_mode::op_class, vlm_class<VLMListFoldersDataOperation>());
}

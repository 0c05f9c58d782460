/*
 * Runs the two steps in this order because the listings read their accounts from the step before
 * them; `op_last` passes on the listings' result, not the snapshots.
 */
#include "Sync/Folders/VLMListMultipleFoldersOperation.h"

#include "Sync/Folders/VLMListMultipleFoldersConnOperation.h"
#include "Sync/Folders/VLMUnrollEnabledAccountMultipleFoldersDataOperation.h"

void VLMListMultipleFoldersOperation::execute() {
  auto listings = std::make_shared<VLMListMultipleFoldersConnOperation>();
  listings->calculate_counters = calculate_counters;
  run_children({std::make_shared<VLMUnrollEnabledAccountMultipleFoldersDataOperation>(), listings}, chain_mode::op_last);
}

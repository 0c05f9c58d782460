/*
 * Wires four steps into one chain that refreshes an account's folder counters and then the unified
 * totals.
 */
#include "Sync/Folders/VLMCountersFoldersConnOperation.h"

#include "Sync/Folders/VLMCountersElegibileFoldersDataOperation.h"
#include "Sync/Folders/VLMCountersFoldersUpdateAllAccountDataOperation.h"
#include "Sync/Folders/VLMCountersFoldersUpdateDataOperation.h"
#include "Sync/Folders/VLMFoldersInfoBatchGmailOperation.h"

void VLMCountersFoldersConnOperation::execute() {
  auto eligible = std::make_shared<VLMCountersElegibileFoldersDataOperation>();
  eligible->account_shadow = account_shadow;
  eligible->folder_types = folder_types;
  auto batch = std::make_shared<VLMFoldersInfoBatchGmailOperation>();
  batch->account_shadow = account_shadow;
  auto store = std::make_shared<VLMCountersFoldersUpdateDataOperation>();
  store->account_shadow = account_shadow;
  // The order carries the data: the batch reads the ids from the step before it, the store step
  // reads the batch result, and the summing step reads the counters just stored.
  run_children({eligible, batch, store, std::make_shared<VLMCountersFoldersUpdateAllAccountDataOperation>()},
               chain_mode::op_last);
}

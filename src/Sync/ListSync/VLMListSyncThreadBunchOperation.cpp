#include "Sync/ListSync/VLMListSyncThreadBunchOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/ListSync/VLMListSyncThreadBatchOperation.h"
#include "Sync/ListSync/VLMListSyncThreadDataOperation.h"
#include "Sync/ListSync/VLMListSyncThreadResultOperation.h"
#include "Sync/Queries/VLMListThreadsGmailOperation.h"

void VLMListSyncThreadBunchOperation::execute() {
  if (!folder_shadow) throw VLMError(data_error::missing_folder);

  auto list = std::make_shared<VLMListThreadsGmailOperation>();
  list->account_shadow = folder_shadow->account_shadow;
  list->label_id = folder_shadow->gmail_label_id;
  if (load_more) list->olderThanDate = folder_shadow->min_message_date;
  list->gmail_max_results = max_gmail_fetch_results;
  list->page_token = page_token;

  auto batch = std::make_shared<VLMListSyncThreadBatchOperation>();
  batch->account_shadow = folder_shadow->account_shadow;
  batch->format = "minimal";

  auto compare = std::make_shared<VLMListSyncThreadDataOperation>();
  compare->folder_shadow = folder_shadow;
  compare->load_more = load_more;
  compare->resync = resync;
  compare->round = round;
  compare->sync_roller_delegatex = sync_roller_delegatex;

  auto apply = std::make_shared<VLMListSyncThreadResultOperation>();
  apply->folder_shadow = folder_shadow;

  run_children({list, batch, compare, apply}, chain_mode::last);
}

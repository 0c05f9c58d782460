#include "Sync/ListSync/VLMListSyncThreadOperation.h"

#include "Sync/ListSync/VLMListSyncThreadRollerOperation.h"

void VLMListSyncThreadOperation::execute() {
  const bool first_sync = !folder_shadow || !folder_shadow->max_message_date;
  auto roller = std::make_shared<VLMListSyncThreadRollerOperation>();
  roller->folder_shadow = folder_shadow;
  roller->load_more = load_more;
  roller->resync = resync;
  roller->max_results = load_more || first_sync ? 50 : 200;
  roller->max_gmail_fetch_results = load_more || first_sync ? 50 : 100;
  run_children({roller}, chain_mode::last);
}

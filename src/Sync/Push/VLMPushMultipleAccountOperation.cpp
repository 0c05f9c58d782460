#include "Sync/Push/VLMPushMultipleAccountOperation.h"

#include "Sync/Push/VLMPushAccountsDataOperation.h"
#include "Sync/Push/VLMPushUnrollAccountOperation.h"

void VLMPushMultipleAccountOperation::execute() {
  auto accounts = std::make_shared<VLMPushAccountsDataOperation>();
  auto unroll = std::make_shared<VLMPushUnrollAccountOperation>();
  unroll->folder_id = folder_id;
  run_children({accounts, unroll}, chain_mode::none);
}

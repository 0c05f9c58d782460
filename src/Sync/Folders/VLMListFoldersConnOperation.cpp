#include "Accounts/Folders/VLMListFoldersConnOperation.h"

#include "Accounts/Folders/VLMListFoldersDataOperation.h"
#include "Accounts/Folders/VLMListFoldersGmailOperation.h"

void VLMListFoldersConnOperation::execute() {
  auto list = std::make_shared<VLMListFoldersGmailOperation>();
  list->account_shadow = account_shadow;
  auto merge = std::make_shared<VLMListFoldersDataOperation>();
  merge->account_shadow = account_shadow;
  merge->calculate_counters = calculate_counters;
  run_children({list, merge}, chain_mode::op_class, vlm_class<VLMListFoldersDataOperation>());
}

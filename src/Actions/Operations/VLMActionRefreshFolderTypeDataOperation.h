// A refresh of one folder of an account, named by its type (the Inbox and Drafts after a send):
// the folder is asked of the refresh target (VLMActionFolderRefreshTarget) on its own, without
// search, load-more or resync. An account without such a folder: nothing. Without the account:
// action_error.missing_account.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>

class VLMActionRefreshFolderTypeDataOperation : public VLMDataOperation<void> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  ::folder_type folder_type = ::folder_type::inbox;

  void transaction_body(nova::data::Transaction& transaction) override;
};

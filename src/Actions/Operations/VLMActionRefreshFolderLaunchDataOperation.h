// The last step of the modify and trash chains: refreshes the folders the action touched
// (`folder_id`, Gmail label ids of the action's account) and the folder the user has selected
// (by its label id, as the action account's folder with that id), through the installed
// VLMActionFolderRefreshTarget: counters only with `refresh_only_info`, else, while the refresh
// cycle runs, a full refresh of each folder. Nothing after mark as read or unread. Returns
// without waiting for the refreshes.
//
// The selected folder is the account manager's published copy (`selection`).
// Without the account: action_error::missing_account.
#pragma once

#include "Actions/Run/VLMActionGenericOperationProtocol.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Store/Selection/VLMPublishedFolder.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMActionRefreshFolderLaunchDataOperation : public VLMDataOperation<void> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::optional<std::vector<std::string>> folder_id;
  bool refresh_only_info = false;
  // Where the selected folder is read; the process-wide copy unless set.
  std::shared_ptr<VLMPublishedFolder> selection;

  void transaction_body(nova::data::Transaction& transaction) override;
};

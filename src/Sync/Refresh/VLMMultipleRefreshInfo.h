// One refresh request: a folder, or a folder type (of one account or of every enabled one),
// with an optional server search and the load-more and resync flags. Immutable once made; held
// by the cycle, its listeners and the operations that carry it out.
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Queries/VLMSearchInfo.h"

#include <memory>
#include <optional>

class VLMMultipleRefreshInfo {
 public:
  // Without a folder, a search's folder becomes the request's folder.
  VLMMultipleRefreshInfo(VLMFolderRef folder, std::optional<folder_type> folder_type,
                         VLMAccountRef folder_type_account = {}, std::optional<VLMSearchInfo> search_info = std::nullopt,
                         bool load_more = false, bool resync = false);

  // The folder of that type of every enabled account.
  static std::shared_ptr<const VLMMultipleRefreshInfo> of_type(folder_type type, VLMAccountRef account = {});
  // The folder alone.
  static std::shared_ptr<const VLMMultipleRefreshInfo> of_folder(VLMFolderRef folder);

  const std::optional<::folder_type> folder_type;
  const VLMAccountRef folder_type_account;
  const VLMFolderRef folder;
  const std::optional<VLMSearchInfo> search_info;
  const bool load_more;
  const bool resync;
};

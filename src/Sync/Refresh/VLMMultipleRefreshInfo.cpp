/*
 * Fills a request's constant fields once, with two factories for the plain cases of a type or a
 * folder, which leave search, load more and resync unset.
 */
#include "Sync/Refresh/VLMMultipleRefreshInfo.h"

// Members initialise in declaration order, so folder reads search->folder before search_info moves
// the search away; folder must stay declared ahead of search_info.
VLMMultipleRefreshInfo::VLMMultipleRefreshInfo(VLMFolderRef folder, std::optional<::folder_type> type,
                                               VLMAccountRef account, std::optional<VLMSearchInfo> search,
                                               bool load_more, bool resync)
    : folder_type(type),
      folder_type_account(account),
      folder(!folder && search ? search->folder : folder),
      search_info(std::move(search)),
      load_more(load_more),
      resync(resync) {}

std::shared_ptr<const VLMMultipleRefreshInfo> VLMMultipleRefreshInfo::of_type(::folder_type type, VLMAccountRef account) {
  return std::make_shared<VLMMultipleRefreshInfo>(VLMFolderRef(), type, account);
}

std::shared_ptr<const VLMMultipleRefreshInfo> VLMMultipleRefreshInfo::of_folder(VLMFolderRef folder) {
  return std::make_shared<VLMMultipleRefreshInfo>(folder, std::nullopt);
}

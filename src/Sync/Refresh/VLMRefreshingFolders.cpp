/*
 * Holds the one map of running refreshes and builds its keys.
 */
#include "Sync/Refresh/VLMRefreshingFolders.h"

VLMRefreshingFolders& vlm_refreshing_folders() {
  // Never deleted, so the reference stays valid until the process ends.
  static auto* folders = new VLMRefreshingFolders("refreshing_folders");
  return *folders;
}

std::string vlm_folder_cache_key(const VLMFolderShadow& folder) {
  // Without an account snapshot the key is the path and a trailing blank, so such folders with
  // equal paths share a key.
  return folder.path + " " + (folder.account_shadow ? folder.account_shadow->mail : std::string());
}

/*
 * Answers folder questions by type: for an account through VLMAccountUtility, for a list by
 * scanning to the first match, where null folders never match.
 */
#include "Store/Threads/VLMAccountFolders.h"

#include "Store/Accounts/VLMAccountUtility.h"

namespace vlm_threads {

VLMFolder account_folder_of_type(const VLMAccount& account, folder_type type) {
  if (!account) return {};
  return VLMAccountUtility::folder_of_type(account, raw_value(type));
}

bool has_folder_of_type(const std::vector<VLMFolder>& folders, folder_type type) {
  for (const VLMFolder& folder : folders)
    if (is_type(folder, type)) return true;
  return false;
}

}  // namespace vlm_threads

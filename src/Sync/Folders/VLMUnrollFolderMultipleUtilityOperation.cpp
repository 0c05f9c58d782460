/*
 * Looks at the type first and at the folder only without one. Either way ends in a single snapshot
 * from a real account, in `vlm_enabled_folders_of_type` for the whole set of enabled accounts, or
 * in an empty list.
 */
#include "Sync/Folders/VLMUnrollFolderMultipleUtilityOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Sync/Folders/VLMFolderUnrolling.h"

namespace {

bool is_unified(const VLMAccount& account) { return account.accountType() == raw_value(account_type::all); }

}  // namespace

VLMFolderShadowList VLMUnrollFolderMultipleUtilityOperation::transaction_body(nova::data::Transaction& t) {
  if (folder_typez) {
    const VLMAccount account = folder_type_account.in(t);
    // An account that does not resolve skips this block just as the unified one does, so both
    // share the return below.
    if (account && !is_unified(account)) {
      if (account.accountState() != raw_value(account_state::enabled)) {
        log_warn("unroll_folders_type disabled account");
        return {};
      }
      const VLMFolder found = VLMAccountUtility::folder_of_type(account, raw_value(*folder_typez));
      if (!found) return {};
      return {VLMFolderShadow::make(found)};
    }
    return vlm_enabled_folders_of_type(raw_value(*folder_typez), t);
  }

  // No folder given is an empty answer, while a given folder that is no longer stored throws
  // below.
  if (!folder) return {};
  const VLMFolder found = folder.in(t);
  if (!found || !found.account()) throw VLMError(data_error::missing_folder);
  if (!is_unified(found.account())) return {VLMFolderShadow::make(found)};
  // Checked only for unified folders, since a real folder has already returned and its type does
  // not matter.
  if (!from_raw<folder_type>(found.folderType())) {
    log_warn("unroll_folders missing folder type");
    return {};
  }
  return vlm_enabled_folders_of_type(found.folderType(), t);
}

/*
 * Picks a folder list's filter from the account and mode; order and batch size are the same in
 * each case.
 */
#include "Store/Queries/VLMFolderQueryUtility.h"

#include "Store/Enums/VLMStoredEnums.h"

using nova::data::Key;

VLMFetchClauses VLMFolderQueryUtility::folder_list_clauses(const VLMAccount& account, int mode) {
  VLMFetchClauses clauses;
  if (!account) {
    // A null account still needs a filter, since unset clauses would list all folders.
    clauses.filter = Key("folder_visible") == -1;
  } else if (mode == 1) {
    clauses.filter = Key("account") == account && Key("folderType") != static_cast<int>(folder_type::inbox);
  } else if (mode == 2) {
    clauses.filter = Key("account") == account && Key("folder_visible") == 1;
  } else {
    // Mode 0 and any number other than 1 and 2 end here.
    clauses.filter = Key("account") == account;
  }
  clauses.order = {{"folderType", true}, {"path", true}};
  clauses.batch_size = 20;
  return clauses;
}

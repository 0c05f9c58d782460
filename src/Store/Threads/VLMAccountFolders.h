// Small lookups on an account's and a thread's folders used by the thread bookkeeping.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <vector>

namespace vlm_threads {

// The account's folder of that type (VLMAccountUtility.folder_of_type), or a null handle (also
// for a null account).
VLMFolder account_folder_of_type(const VLMAccount& account, folder_type type);

// True when one of the folders has that type.
bool has_folder_of_type(const std::vector<VLMFolder>& folders, folder_type type);

inline bool is_type(const VLMFolder& folder, folder_type type) {
  return folder && folder.folderType() == raw_value(type);
}

}  // namespace vlm_threads

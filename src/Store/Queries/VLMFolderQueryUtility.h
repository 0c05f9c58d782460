// Folder lists: every folder of an account (mode 0), all but its Inbox (mode 1) or its visible
// folders (mode 2), by type and then path.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Queries/VLMFetchClauses.h"

class VLMFolderQueryUtility {
 public:
  VLMFolderQueryUtility() = delete;
  // Without an account the list is empty.
  static VLMFetchClauses folder_list_clauses(const VLMAccount& account, int mode);
};

// The thread-list sync of one folder: its threads paged from Gmail newest first
// (VLMListSyncThreadRollerOperation), each page compared with the store and applied. Pages of
// 50 threads, 50 counted, on load more and on the folder's first sync (no newest stored message
// date); else pages of 100, at least 200 counted. A first sync that ends well has the default
// stack gather the query planner's statistics (Stack::optimize) before the operation finishes.
// Result: the messages the pages stored, in page order; error: the first page error (earlier
// pages stay stored).
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Shadows/VLMFolderShadow.h"

#include <memory>

class VLMListSyncThreadOperation : public VLMOperation<VLMValueList> {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  bool load_more = false;
  bool resync = false;

  void execute() override;
};

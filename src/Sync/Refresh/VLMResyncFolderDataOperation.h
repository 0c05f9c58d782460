// The reset of a folder before a resync, in one transaction: its history id set to 0 and the
// folder taken off its threads' messages and its own (VLMFolderUtility::reset_folder). Nothing
// without a folder snapshot or when the folder is gone. No result.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMFolderShadow.h"

#include <memory>

class VLMResyncFolderDataOperation : public VLMDataOperation<void> {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;

  void transaction_body(nova::data::Transaction& transaction) override;
};

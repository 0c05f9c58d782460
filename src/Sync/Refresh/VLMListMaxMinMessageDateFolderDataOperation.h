// The newest and oldest stored message dates of a folder, in one transaction: with a Gmail
// message total of 0 both become absent; otherwise the newest is the largest internal_date of
// the folder's sort rows and, when there is one, the oldest the smallest (without rows the
// oldest is left as it was). Stored on the folder when changed and copied into the snapshot
// that the steps after it read. Fails with data_error.missing_folder when the folder is gone.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Platform/Data/Value.h"
#include "Store/Shadows/VLMFolderShadow.h"

#include <memory>
#include <optional>
#include <utility>

// (newest, oldest).
using VLMMessageDateBounds = std::pair<std::optional<nova::data::Date>, std::optional<nova::data::Date>>;

class VLMListMaxMinMessageDateFolderDataOperation : public VLMDataOperation<VLMMessageDateBounds> {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;

  VLMMessageDateBounds transaction_body(nova::data::Transaction& transaction) override;
};

// The store side of an avatar reset: removes the whole icon folder, then deletes every VLMIcon
// record, in one transaction. Fails with operation_error.invalid_input without a folder; a
// file-system failure is its error and leaves the store alone.
#pragma once

#include "Core/Operations/VLMDataOperation.h"

#include <filesystem>
#include <optional>

class VLMResetIconDataOperation : public VLMDataOperation<void> {
 public:
  std::optional<std::filesystem::path> icon_path;

  void transaction_body(nova::data::Transaction& transaction) override;
};

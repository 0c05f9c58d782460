// One pass over a label: the first page of at most `bunch` messages that carry it
// (users.messages.list), then, when it lists any, one Gmail batch call on them (batchDelete
// with `delete`, else batchModify removing the label), the same change in the store and the
// folder's counters refreshed. The result is the number of messages handled; 0 when the list
// came back empty.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Shadows/VLMFolderShadow.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class VLMCleanLabelFromMessagesSingleModifyThreadOperation;

class VLMCleanLabelFromMessagesSingleRecurringConnOperation : public VLMOperation<std::uint64_t> {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  std::uint64_t bunch = 200;
  bool delete_ = false;

  // Throws data_error.missing_folder without folder.
  void execute() override;
  // The ids the list of this pass gave (empty before it came back).
  std::vector<std::string> listed_ids() const;

 private:
  std::shared_ptr<VLMCleanLabelFromMessagesSingleModifyThreadOperation> modify_;
};

// The write half of a pass; its input is the list answer of the operation before it.
class VLMCleanLabelFromMessagesSingleModifyThreadOperation : public VLMOperation<std::uint64_t> {
 public:
  std::optional<std::string> label_id;
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  bool delete_ = false;

  // Throws data_error.missing_folder without folder, gmail_error.missing_response when the
  // operation before gave no list answer.
  void execute() override;
  std::vector<std::string> listed_ids() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> ids_;
};

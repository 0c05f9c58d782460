// Raises a folder's Gmail history id after messages were stored into it, in one transaction:
// the largest of the stored messages' history ids (`added_messages`, else the previous
// operation's list of VLMMessageShadow values; without any, every message of the folder) and
// of the history id of a VLMHistoryInfo earlier in the chain (the one farthest back). The
// folder's gmailHistoryId only goes up; its lastUpdate becomes now. Result: the folder's history
// id after the step.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Store/Shadows/VLMMessageShadow.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class VLMHistoryUpdateOperation : public VLMDataOperation<std::uint64_t> {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  std::optional<std::vector<std::shared_ptr<VLMMessageShadow>>> added_messages;

  // Throws data_error.missing_folder without folder shadow or when the folder is gone.
  std::uint64_t transaction_body(nova::data::Transaction& transaction) override;

  // The largest history id of the listed messages that still exist (of the folder's messages
  // when the list is absent or empty); 0 without any.
  std::uint64_t max_history_id(const VLMFolder& folder, nova::data::Transaction& transaction) const;
  // Stores the larger of `history_id` and the folder's own; the folder's value afterwards.
  static std::uint64_t store_history_id(const VLMFolder& folder, std::uint64_t history_id, nova::data::Transaction& transaction);
};

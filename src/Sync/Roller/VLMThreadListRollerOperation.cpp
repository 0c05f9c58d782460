/*
 * Reads the token and count from a child's thread list; other result types give neither, so the
 * roller moves on to the next child.
 */
#include "Sync/Roller/VLMThreadListRollerOperation.h"

#include "Sync/Gmail/VLMGmailResources.h"

std::optional<std::string> VLMThreadListRollerOperation::next_page_token(const VLMValue& result) {
  const auto* list = result.get<VLMGmailThreadList>();
  return list ? list->next_page_token : std::nullopt;
}

std::optional<std::size_t> VLMThreadListRollerOperation::page_count(const VLMValue& result) {
  const auto* list = result.get<VLMGmailThreadList>();
  // Absent rather than 0, because a count of 0 beside a token would end the paging.
  if (!list) return std::nullopt;
  return list->threads.size();
}

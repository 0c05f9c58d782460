// What a users.history.list listing found: the newest history id, the messages it added and,
// per history record, the messages that record added, deleted and relabelled.
#pragma once

#include "Sync/Gmail/VLMGmailResources.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class VLMHistorySingleInfo {
 public:
  std::optional<std::uint64_t> history_record_id;
  std::vector<VLMGmailMessage> added_gmail_messages;
  std::vector<VLMGmailMessage> deleted_gmail_messages;
  std::vector<VLMGmailMessage> relabelled_gmail_messages;
};

class VLMHistoryInfo {
 public:
  std::uint64_t history_id = 0;
  std::vector<VLMGmailMessage> added_gmail_messages;
  std::vector<VLMHistorySingleInfo> single_history_infos;
};

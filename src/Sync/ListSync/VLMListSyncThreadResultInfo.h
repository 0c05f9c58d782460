// The outcome of one page comparison of the thread-list sync. It outlives the comparison's
// transaction, so stored messages are named by their Gmail message ids.
#pragma once

#include "Sync/Gmail/VLMGmailResources.h"

#include <string>
#include <utility>
#include <vector>

struct VLMListSyncThreadResultInfo {
  // Messages of the page the store does not hold, newest first, no id twice.
  std::vector<VLMGmailMessage> to_add;
  // Stored messages matched with the page: (gmailMessageId, the page's message).
  std::vector<std::pair<std::string, VLMGmailMessage>> to_update;
  // gmailMessageId of the stored messages of the page's range that no representative names.
  std::vector<std::string> to_remove;
  // Threads of to_remove that still hold two or more messages, to be read again; no id twice.
  std::vector<std::string> to_check_thread_ids;
};

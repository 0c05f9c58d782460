// Gmail messages split against the store: those it does not hold yet and those it holds (not
// counting local drafts), each list in the order the messages came.
#pragma once

#include "Sync/Gmail/VLMGmailResources.h"

#include <vector>

class VLMFilterMessagesInfo {
 public:
  std::vector<VLMGmailMessage> gmail_messages_to_download;
  std::vector<VLMGmailMessage> gmail_messages_present;
};

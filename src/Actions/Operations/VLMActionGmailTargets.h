// The Gmail identifiers an action works on: the Gmail thread ids of its threads, or, when it
// names no thread, the Gmail message ids of its messages (message mode). Threads win when a
// record names both.
#pragma once

#include "Accounts/Google/VLMGmailWriteQueries.h"
#include "Store/Shadows/VLMActionShadow.h"

struct VLMActionGmailTargets {
  vlm_gmail_write::IdList thread_id;   // set in thread mode
  vlm_gmail_write::IdList message_id;  // set in message mode
  bool message_mode = false;

  static VLMActionGmailTargets of(const VLMActionShadow& shadow);

  // Puts the identifiers and the mode on a Gmail write operation.
  template <class GmailOperation>
  void apply_to(GmailOperation& operation) const {
    operation.thread_id = thread_id;
    operation.message_id = message_id;
    operation.message_mode = message_mode;
  }
};

// The Gmail label ids of folder snapshots, in order.
std::vector<std::string> vlm_label_ids(const std::vector<std::shared_ptr<VLMFolderShadow>>& folders);

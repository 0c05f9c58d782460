// The comparison of one page of a folder's threads (Gmail format "minimal") with the store,
// inside the caller's store transaction. A thread is represented in the folder by its newest
// message carrying the folder's label (in All Mail: its newest message); newest first means a
// stable order on internalDate, larger first, a message without one last.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Sync/Gmail/VLMGmailResources.h"
#include "Sync/ListSync/VLMListSyncThreadRollerOperationProtocol.h"

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class VLMListSyncThreadUtility {
 public:
  // The stored messages of the folder's sort rows in the page's span of internal dates (every
  // row on a full first page; newer than the oldest representative on the first page; between
  // the oldest and the newest on a later one; older than the oldest on load more; a row of the
  // very second of a bound is left for another page) whose Gmail id is no representative's:
  // taken off the folder (not in All Mail) and returned, oldest first. Local drafts never
  // uploaded are never removed, nor the rows of a thread in `failed_thread_ids` (its threads.get
  // failed, so the page says nothing about it). Records the oldest representative's date on
  // the roller. Without representatives, or with an oldest one lacking internalDate or id, logs
  // "no messages in thread - folder " + name and removes nothing. Passes store errors on.
  static std::vector<VLMMessage> check_remove_messages(
      std::size_t round, bool load_more, bool full_fetch, const VLMAccount& account, const VLMFolder& folder,
      const std::vector<VLMGmailThread>& threads, const std::weak_ptr<VLMListSyncThreadRollerOperationProtocol>& roller,
      const std::set<std::string>& failed_thread_ids, nova::data::Transaction& transaction);

  struct AddUpdate {
    std::vector<VLMGmailMessage> to_add;                             // newest first, no id twice
    std::vector<std::pair<VLMMessage, VLMGmailMessage>> to_update;  // stored ↔ page
  };
  // Matches the messages by Gmail id with the account's stored messages (not local drafts):
  // matched ones take the page's labels unless an action on them may still run (their thread's
  // folders, flags and sort rows following a change); the others are to_add. Passes store
  // errors on.
  static AddUpdate check_add_update_messages(std::size_t round, const VLMAccount& account, const VLMFolder& folder,
                                             const std::vector<VLMGmailMessage>& messages,
                                             nova::data::Transaction& transaction);

  // The messages newest first (stable).
  static std::vector<const VLMGmailMessage*> newest_first(std::vector<const VLMGmailMessage*> messages);
};

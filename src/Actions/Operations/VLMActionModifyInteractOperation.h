// The operation of the label-changing actions (archive, read and unread, star and unstar, spam
// and unspam, modify_label, move_to, move_to_inbox): one Gmail batch of modify calls that add
// the record's folders to add and remove its folders to remove, the same change in the store,
// the outcome, and a counters refresh of the folders involved. It finishes with the store
// step's VLMActionResult, or with the Gmail step's error when that failed. An undo that puts
// each message's labels back (VLMActionShadow::restores_messages) gives each message its own
// change.
#pragma once

#include "Actions/Operations/VLMActionRemovedGenericCompleteDataOperation.h"
#include "Actions/Run/VLMActionGenericOperation.h"

class VLMActionModifyInteractOperation : public VLMActionGenericOperation {
 public:
  void run_action(const std::shared_ptr<VLMActionShadow>& shadow) override;
};

// The store change of a label-changing action: each message (in thread mode the live messages
// of the record's threads) gets the folders to add and loses the folders to remove, with its
// flags and its thread kept up; a local draft leaving Drafts, or left without folders, is marked
// deleted. Starring ranks each message's sender. A label id the account has no folder for is
// skipped.
class VLMActionModifyInteractCompleteDataOperation : public VLMActionRemovedGenericCompleteDataOperation {
 public:
  bool message_mode = false;

  void update_store(const std::shared_ptr<VLMActionShadow>& shadow, nova::data::Transaction& transaction) override;
  void apply_folders(const VLMMessage& message, vlm_action_type type, const std::vector<VLMFolder>& add,
                     const std::vector<VLMFolder>& remove, nova::data::Transaction& transaction) const;
};

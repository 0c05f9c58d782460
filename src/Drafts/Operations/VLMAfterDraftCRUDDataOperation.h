// The closing store step of a draft action, in one transaction:
//   - after a successful call: the Gmail draft (`gmail_draft`, else the call's answer; for
//     find_draft the first draft of the list, none for an empty list) gives the local draft its
//     gmailMessageId, gmailThreadId (both cleared when the draft came without message),
//     draft_gmailMessageId and draft_is_online 1, and the Gmail message's fields
//     (VLMMessageUtility::update_message); the id is also written into the shared snapshot.
//     With `draft_delete_local` above 0 the draft then leaves the account's Drafts folder
//     (becoming a deleted local draft), or is deleted when the account has no Drafts folder.
//     A draft that is no longer stored: draft_error.missing_draft.
//   - after a failure, when the draft is still stored: its Drafts sort rows are touched and, for
//     a local delete, local_editing_draft set to 0 so that the draft shows again.
// Then, at the end of a stand-alone action's chain (`my_end_of_chain`), the outcome is written
// into the action record. Made with make<>() it runs even after a failed or cancelled call.
//
// Inside the send action (`my_end_of_chain` false) it runs only after a successful upload and
// writes no outcome: the send's own closing step does, once the send is over, so that a record
// never reads done while its draft is on the way. A failure of its own store update fails the
// step (nothing of it kept), which stops the send.
#pragma once

#include "Actions/Run/VLMActionGenericCompleteDataOperation.h"
#include "Drafts/Operations/VLMGmailDraft.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <cstdint>
#include <memory>
#include <optional>

class VLMAfterDraftCRUDDataOperation : public VLMActionGenericCompleteDataOperation {
 public:
  // Set before make<>() reads needs_store_update: use make(end_of_chain).
  bool my_end_of_chain = true;
  std::shared_ptr<VLMLocalMessageShadow> draft;
  std::optional<VLMGmailDraft> gmail_draft;
  vlm_action_type action_type = vlm_action_type::update_draft;
  std::int16_t draft_delete_local = 0;

  // A step whose needs_store_update answers `end_of_chain`.
  static std::shared_ptr<VLMAfterDraftCRUDDataOperation> make(bool end_of_chain);

  bool needs_store_update() override { return my_end_of_chain; }
  void update_store(const std::shared_ptr<VLMActionShadow>& shadow, nova::data::Transaction& transaction) override;
  VLMActionResult produce_action_result(const std::shared_ptr<VLMActionShadow>& shadow, bool canceled,
                                        const Errors& errors, nova::data::Transaction& transaction) override;

 private:
  // The Gmail draft the step stores: its own, else the one the call answered.
  std::optional<VLMGmailDraft> answered_draft() const;
};

// The operation of the draft action records find_draft, get_draft, create_draft, update_draft
// and delete_draft, and the upload step of the send action. Its chain, on its own sub-queue:
//   1. update_draft only: the draft's RFC 822 bytes (VLMCreateMimeDataOperation, with the
//      record's include_attachments);
//   2. the Gmail call (VLMDraftCRUDGmailOperation) for the draft's sender (an alias's owning
//      account), reporting the upload's progress to the action shadow's upload_progress_block;
//      left out for a delete of a draft that has no Gmail draft (it is deleted locally only);
//   3. the closing store step (VLMAfterDraftCRUDDataOperation), whose result is the operation's;
//   4. a refresh of the account's Drafts folder.
// The chain stops at the first failure; the closing step of a stand-alone action still runs
// and records the outcome. Without the shadow's draft: draft_error.missing_draft.
#pragma once

#include "Actions/Operations/VLMActionSendDraftOperation.h"
#include "Actions/Run/VLMActionGenericOperation.h"
#include "Store/Enums/VLMActionType.h"

#include <optional>

class VLMActionDraftCRUDOperation : public VLMActionGenericOperation, public VLMActionSendUploadStep {
 public:
  // The type to carry out; none: the record's own.
  std::optional<vlm_action_type> act_force_type;
  // False inside the send action: the closing step then runs only after a successful call and
  // leaves the record's outcome to the send.
  bool end_of_chain = true;

  void run_action(const std::shared_ptr<VLMActionShadow>& shadow) override;
  // update_draft, not the end of the chain.
  void become_send_upload_step() override;
};

/*
 * Assembles the child operations of one draft action in the order they must run: build the mail
 * bytes, call Gmail, store the outcome, refresh the Drafts folder. The action type decides which
 * of the first two are present. The steps share one draft shadow, so the Gmail id read here is
 * visible to those that follow.
 */
#include "Drafts/Operations/VLMActionDraftCRUDOperation.h"

#include "Actions/Operations/VLMActionRefreshFolderTypeDataOperation.h"
#include "Actions/Operations/VLMDraftGmailAccount.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Drafts/Operations/VLMAfterDraftCRUDDataOperation.h"
#include "Drafts/Operations/VLMDraftCRUDGmailOperation.h"
#include "Formats/Mime/VLMCreateMimeDataOperation.h"

// Must be called before run_action, which reads both fields while building the chain.
void VLMActionDraftCRUDOperation::become_send_upload_step() {
  act_force_type = vlm_action_type::update_draft;
  end_of_chain = false;
}

void VLMActionDraftCRUDOperation::run_action(const std::shared_ptr<VLMActionShadow>& shadow) {
  const std::shared_ptr<VLMLocalMessageShadow> draft = shadow->draft_shadow;
  if (!draft) throw VLMError(draft_error::missing_draft);
  const vlm_action_type type = act_force_type.value_or(shadow->act_type);

  VLMOperationList steps;
  if (type == vlm_action_type::update_draft) {
    auto mime = std::make_shared<VLMCreateMimeDataOperation>();
    mime->draft = draft;
    mime->include_attachments = draft->include_attachments;
    steps.push_back(mime);
  }
  // The id of the last commit: an upload queued before this delete may have made the draft.
  draft->gmail_draft_id = VLMDraftCRUDGmailOperation::stored_draft_id(*draft);
  // Only a delete with an empty id skips the call. The closing step is still queued and removes
  // the local draft when delete_local is above 0.
  if (type != vlm_action_type::delete_draft || !draft->gmail_draft_id.empty()) {
    auto gmail = std::make_shared<VLMDraftCRUDGmailOperation>();
    gmail->action_type = type;
    gmail->draft = draft;
    gmail->account_shadow = vlm_draft_gmail_account(*draft);
    if (type == vlm_action_type::update_draft) {
      // The callback holds the shadow weakly, so it does not keep it alive; progress that arrives
      // after its release is dropped.
      std::weak_ptr<VLMActionShadow> weak = shadow;
      gmail->upload_progress_block = [weak](std::shared_ptr<nova::google::CallTicket> ticket, std::uint64_t sent,
                                            std::uint64_t expected) {
        const auto owner = weak.lock();
        if (owner && owner->upload_progress_block) owner->upload_progress_block(ticket.get(), sent, expected);
      };
    }
    steps.push_back(gmail);
  }
  auto after = VLMAfterDraftCRUDDataOperation::make(end_of_chain);
  after->action_shadow = shadow;
  after->draft = draft;
  after->draft_delete_local = draft->delete_local;
  after->action_type = type;
  steps.push_back(after);

  auto refresh = std::make_shared<VLMActionRefreshFolderTypeDataOperation>();
  refresh->account_shadow = draft->account;
  refresh->folder_type = folder_type::draft;
  steps.push_back(refresh);

  // The result is picked by the step's class rather than its position, since the refresh comes
  // last in the list.
  run_children(steps, chain_mode::op_class, vlm_class<VLMAfterDraftCRUDDataOperation>());
}

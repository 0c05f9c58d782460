/*
 * Stores what a draft call answered in the local draft and settles the action's outcome.
 * update_store writes the Gmail ids and fields first and then carries out a local delete.
 * produce_action_result repairs the local draft after errors, then either lets the base class
 * record the outcome or hands it on to the surrounding chain.
 */
#include "Drafts/Operations/VLMAfterDraftCRUDDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Sync/Messages/VLMMessageUtility.h"

// The flag is set before needs_store_update is read, because that method answers with it. With
// end_of_chain false, ensure_execution is false too and an earlier failure skips the step.
std::shared_ptr<VLMAfterDraftCRUDDataOperation> VLMAfterDraftCRUDDataOperation::make(bool end_of_chain) {
  auto step = std::make_shared<VLMAfterDraftCRUDDataOperation>();
  step->my_end_of_chain = end_of_chain;
  step->ensure_execution = step->needs_store_update();
  return step;
}

// A draft set on the step wins over the previous step's answer. A list of three gives its first
// draft; an empty list or another kind of answer gives none.
std::optional<VLMGmailDraft> VLMAfterDraftCRUDDataOperation::answered_draft() const {
  if (gmail_draft) return gmail_draft;
  const VLMValue answer = previous_result();
  if (const auto* found = answer.get<VLMGmailDraft>()) return *found;
  if (const auto* list = answer.get<VLMGmailDraftList>()) {
    if (!list->drafts.empty()) return list->drafts.front();
  }
  return std::nullopt;
}

void VLMAfterDraftCRUDDataOperation::update_store(const std::shared_ptr<VLMActionShadow>& /*shadow*/,
                                                  nova::data::Transaction& transaction) {
  const VLMLocalMessage local = draft ? draft->local_message.in(transaction) : VLMLocalMessage();
  if (!local) throw VLMError(draft_error::missing_draft);

  // Without an answered draft the stored Gmail ids stay as they are, and the local delete below
  // still runs.
  if (const std::optional<VLMGmailDraft> found = answered_draft()) {
    const std::optional<VLMGmailMessage>& message = found->message;
    local.set_gmailMessageId(message ? message->id : std::nullopt);
    local.set_gmailThreadId(message ? message->thread_id : std::nullopt);
    local.set_draft_gmailMessageId(found->id);
    // draft cannot be null here, since local was found through it.
    draft->gmail_draft_id = found->id;
    // The flag is only ever raised here; an empty id leaves its stored value alone.
    if (!found->id.empty()) local.set_draft_is_online(1);
    if (message) VLMMessageUtility::update_message(local, *message, transaction);
  }

  if (draft_delete_local > 0) {
    const VLMFolder drafts = VLMAccountUtility::folder_of_type(local.account(), raw_value(folder_type::draft));
    if (drafts) {
      VLMMessageUtility::remove_from_folder(local, drafts, transaction);
    } else {
      VLMMessageUtility::delete_message(local, transaction);
    }
  }
}

VLMActionResult VLMAfterDraftCRUDDataOperation::produce_action_result(const std::shared_ptr<VLMActionShadow>& shadow,
                                                                      bool canceled, const Errors& errors,
                                                                      nova::data::Transaction& transaction) {
  if (errors) {
    // A missing draft is no error at this point: the repair is skipped and the outcome is still
    // produced.
    if (const VLMLocalMessage local = draft ? draft->local_message.in(transaction) : VLMLocalMessage()) {
      VLMMessageUtility::touch_draft_sort(local);
      if (draft_delete_local > 0) local.set_local_editing_draft(0);
    }
  }
  if (my_end_of_chain) return VLMActionGenericCompleteDataOperation::produce_action_result(shadow, canceled, errors, transaction);
  // Throwing the first error makes this step fail, so the surrounding chain stops instead of
  // receiving a result. A cancel without errors returns a result with success false.
  if (errors && !errors->empty()) throw errors->front();
  VLMActionResult result;
  result.action_shadow = shadow;
  result.success = !canceled;
  return result;
}

/*
 * Brings the store to a consistent state after a run that ended with work unfinished. Interrupted
 * action records become failures first, then local drafts are released, purged or handed back for
 * upload. The steps share one transaction, and whether a failure is final is decided by the same
 * rule that the run chain applies.
 */
#include "Actions/Retry/VLMResetPendingActionDataOperation.h"

#include "Actions/Run/VLMActionGenericCompleteDataOperation.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMSortThreadUtility.h"

using nova::data::Key;

namespace {

std::int16_t run_state(vlm_action_run_state value) { return raw_value(value); }

std::vector<VLMLocalMessage> local_drafts(const nova::data::Predicate& predicate, nova::data::Transaction& t) {
  return VLMLocalMessage::fetch(t, VLMLocalMessage::request().where(Key("local_draft") == 1 && predicate));
}

// The draft's newest upload record (records are numbered as they are made); none without one.
VLMAction last_upload(const VLMLocalMessage& draft) {
  // Stays a null handle when the draft has no update_draft record.
  VLMAction newest;
  for (const VLMAction& record : draft.actions_draft()) {
    if (vlm_action_type_of(record.action_type()) != vlm_action_type::update_draft) continue;
    if (!newest || newest.object_id() < record.object_id()) newest = record;
  }
  return newest;
}

// Gmail lacks the draft as last saved: it was never online, or its last upload did not end done
// (a quit that could not wait for it, or a failure).
bool needs_upload(const VLMLocalMessage& draft) {
  if (draft.draft_is_online() == 0) return true;
  const VLMAction upload = last_upload(draft);
  // An online draft without any upload record needs nothing. A failed or canceled upload counts as
  // not done, and so does one that reset_pending_actions has just turned from running to failed.
  return upload && upload.action_run_state() != run_state(vlm_action_run_state::done);
}

}  // namespace

void VLMResetPendingActionDataOperation::transaction_body(nova::data::Transaction& transaction) {
  reset_pending_actions(transaction);
  release_editing_drafts(transaction);
  purge_deleted_drafts(transaction);
  resend_offline_drafts(transaction);
}

void VLMResetPendingActionDataOperation::reset_pending_actions(nova::data::Transaction& transaction) {
  nova::data::FetchRequest request = VLMAction::request();
  request
      .where(Key("action_run_state") == run_state(vlm_action_run_state::running) ||
             Key("action_run_state") == run_state(vlm_action_run_state::retryng) ||
             Key("action_run_state") == run_state(vlm_action_run_state::created))
      .order_by("updateDate", true);
  // Zero or less fetches every match.
  if (limit > 0) request.limit(static_cast<std::size_t>(limit));
  const std::vector<VLMAction> actions = VLMAction::fetch(transaction, request);
  for (const VLMAction& action : actions) action.set_action_run_state(run_state(vlm_action_run_state::failed));
  // Judged once every record has its new state: a group's fate depends on its sub-records.
  for (const VLMAction& action : actions) {
    // A retryable record standing alone with 4 retries stays open for the retry round, while one
    // with 5 is closed here. A lone send_draft is closed at any count, so the retry round does not
    // send an interrupted message again.
    if (action.action_no_run() == 1 || !VLMActionGenericCompleteDataOperation::failure_is_final(action)) continue;
    action.set_action_no_run(1);
    for (const VLMThread& thread : action.action_threads()) VLMSortThreadUtility::apply_pending_actions(thread);
  }
}

void VLMResetPendingActionDataOperation::release_editing_drafts(nova::data::Transaction& transaction) {
  for (const VLMLocalMessage& draft : local_drafts(Key("local_editing_draft") == 1, transaction)) {
    draft.set_local_editing_draft(0);
    // Runs after the editing mark is cleared, so the flags are worked out from the released draft.
    VLMMessageUtility::flags_from_folders(draft, true, transaction);
  }
}

void VLMResetPendingActionDataOperation::purge_deleted_drafts(nova::data::Transaction& transaction) {
  for (const VLMLocalMessage& draft : local_drafts(Key("local_deleted_draft") == 1, transaction))
    VLMMessageUtility::purge_local_deleted_draft(draft, transaction);
}

void VLMResetPendingActionDataOperation::resend_offline_drafts(nova::data::Transaction& transaction) {
  // Drafts that the purge step kept still carry the deleted mark, and this filter keeps them from
  // being uploaded again.
  for (const VLMLocalMessage& draft : local_drafts(Key("local_deleted_draft") == 0, transaction)) {
    if (!needs_upload(draft)) continue;
    std::shared_ptr<VLMLocalMessageInfo> info;
    // Caught for each draft, so one that yields no info does not stop the others or end the
    // transaction.
    try {
      info = VLMLocalMessageInfo::make(draft);
    } catch (const VLMError& error) {
      ::log_verbose("cannot resend local draft " + error.text());
      continue;
    }
    info->include_attachments = 1;
    info->delete_local = 1;
    // Without a `resend` callback the drafts are examined but nothing is queued.
    if (resend) resend(info);
  }
}

/*
 * Turns a draft command into a stored action record carrying the draft, its account and the
 * command's flags. Sending with archive from a thread of several messages also makes archive
 * records, and the caller then gets the group above them instead of the send record itself.
 */
#include "Actions/Records/VLMDraftRecipientUtility.h"

#include "Actions/Records/VLMActionCreateDataOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Actions/VLMActionUtility.h"

namespace {

bool is_retryable_draft_command(vlm_action_type type) {
  return type == vlm_action_type::update_draft || type == vlm_action_type::delete_draft ||
         type == vlm_action_type::send_draft;
}

// The archive records of the thread a draft is sent from, under one group with the send record.
VLMAction group_with_archive(const VLMAction& send, const VLMLocalMessage& draft, const VLMThread& thread,
                             const VLMFolder& current_folder, nova::data::Transaction& t) {
  VLMActionCreateDataOperation::VLMAccountFolderAction share;
  share.account = draft.account();
  share.current_folder = current_folder;
  // Without an inbox folder, folder_remove stays unset and the archive records are still
  // requested.
  if (VLMFolder inbox = VLMAccountUtility::folder_of_type(share.account, raw_value(folder_type::inbox))) {
    share.folder_remove = {inbox};
  }
  share.threads_messages = {thread};
  const std::vector<VLMAction> archive =
      VLMActionCreateDataOperation::create_chunked_actions(share, vlm_action_type::archive, true, t);

  VLMAction group = VLMActionUtility::create_action(vlm_action_type::act_group, t);
  group.set_action_group(1);
  group.set_action_account(share.account);
  // failure_is_final treats a record without this flag as finally failed, whatever its sub-records
  // are.
  group.set_action_is_retryable(1);
  // The send record comes first, ahead of the archive records.
  std::vector<VLMAction> members{send};
  members.insert(members.end(), archive.begin(), archive.end());
  for (const VLMAction& member : members) {
    // The link and the flag are set together: the retry query selects on action_has_parent, so a
    // member is retried through its group, never alone.
    member.set_parent_action(group);
    member.set_action_has_parent(1);
  }
  return group;
}

}  // namespace

VLMAction VLMDraftRecipientUtility::create_draft_action(const VLMLocalMessageInfo& info, vlm_action_type type,
                                                        const VLMFolder& current_folder,
                                                        nova::data::Transaction& t) {
  const VLMLocalMessage draft =
      VLMLocalMessage::fetch_one(t, VLMLocalMessage::request().where(nova::data::Key("zguid") == info.draft_guid));
  if (!draft) throw VLMError(draft_error::missing_draft);

  VLMAction record = VLMActionUtility::create_action(type, t);
  record.set_action_account(draft.account());
  record.set_draft(draft);
  record.set_draft_include_attachments(info.include_attachments);
  record.set_draft_delete_local(info.delete_local);
  record.set_draft_send_archive(info.send_archive);
  // A lone send_draft is still passed over by retry_round_takes_up; under an archive group the
  // flag makes the whole group eligible.
  if (is_retryable_draft_command(type)) record.set_action_is_retryable(1);

  if (type == vlm_action_type::send_draft && info.send_archive != 0) {
    const VLMThread thread = draft.thread();
    if (thread && thread.messages_count() > 1) return group_with_archive(record, draft, thread, current_folder, t);
  }
  return record;
}

/*
 * Turns a stored action record into a tree of shadows that can be read without the record. make
 * creates an empty shadow and load_action copies the record's own fields, then its draft, then its
 * sub-actions by recursing through make, and last the account and the items it acts on.
 * load_action may run again on the same shadow, so each nested part is emptied or replaced on the
 * way.
 */
#include "Store/Shadows/VLMActionShadow.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Shadows/VLMShadowDecode.h"

namespace {

// The shadow type is named at the call and the entity type is deduced, and out[i] is the shadow of
// entities[i]. make gets the entity alone, so message and thread shadows built here do not share
// the action's account shadow.
template <class Shadow, class Entity>
std::vector<std::shared_ptr<Shadow>> shadows_of(const std::vector<Entity>& entities) {
  std::vector<std::shared_ptr<Shadow>> out;
  out.reserve(entities.size());
  for (const Entity& entity : entities) out.push_back(Shadow::make(entity));
  return out;
}

}  // namespace

std::shared_ptr<VLMActionShadow> VLMActionShadow::make(const VLMAction& action) {
  // The constructor is private, which std::make_shared cannot reach, so the object is created with
  // new inside the class.
  std::shared_ptr<VLMActionShadow> shadow(new VLMActionShadow());
  shadow->load_action(action);
  return shadow;
}

void VLMActionShadow::load_action(const VLMAction& record) {
  std::string zguid = record.zguid();
  // Checked before the first member is assigned, so a reload from a record without a zguid leaves
  // the shadow as it was.
  if (zguid.empty()) throw VLMError(action_error::missing_zguid);
  action_zguid = std::move(zguid);
  act_type = vlm_action_type_of(record.action_type());
  act_group = record.action_group();
  act_account_group = record.action_account_group();
  act_error = record.action_error();
  act_run_state = record.action_run_state();
  act_retry = record.action_retry();
  action_is_retryable = record.action_is_retryable();
  act_no_run = record.action_no_run();
  act_is_undo = record.action_is_undo();
  action_is_undoable = record.action_is_undoable();
  action_is_redo = record.action_is_redo();
  action_is_redoable = record.action_is_redoable();
  act_create_date = record.createDate().value_or(record.object().transaction().now());
  act_needs_update_before_running = record.action_needs_update_before_running();
  action = VLMShadowRef<VLMAction>(record);

  draft_shadow.reset();
  if (VLMLocalMessage draft = record.draft()) {
    draft_shadow = VLMLocalMessageShadow::make(draft);
    draft_shadow->include_attachments = record.draft_include_attachments();
    draft_shadow->delete_local = record.draft_delete_local();
  }
  // Loaded before the group exit below, so a group record still carries its sub-actions and draft.
  // An error in any sub-action ends the whole load.
  actions_sub_shadow = shadows_of<VLMActionShadow>(record.sub_actions());

  // A reload starts from empty lists, so a shadow never keeps members the record lost.
  account_shadow.reset();
  thread_shadow.clear();
  messages_shadow.clear();
  folder_add_shadow.clear();
  folder_remove_shadow.clear();
  message_labels.clear();
  attachment_shadow.reset();
  act_cal_action.reset();
  act_event_uid.reset();
  act_calendar_id.reset();
  // A record of an account group carries no account, threads, messages, folders or attachment.
  if (act_account_group == 1) return;

  VLMAccount account = record.action_account();
  if (!account) throw VLMError(action_error::missing_account);
  account_shadow = VLMAccountShadow::make(account);
  thread_shadow = shadows_of<VLMThreadShadow>(record.action_threads());
  messages_shadow = shadows_of<VLMMessageShadow>(record.action_messages());
  folder_add_shadow = shadows_of<VLMFolderShadow>(record.action_folders_add());
  folder_remove_shadow = shadows_of<VLMFolderShadow>(record.action_folders_remove());
  message_labels = VLMActionMessageLabels::decode(record.action_message_labels());
  if (VLMAttachment attachment = record.action_attachment()) {
    attachment_shadow = VLMAttachmentShadow::make(attachment);
  }
  // An unknown raw value decodes to none, so after a full load this optional always holds a value;
  // it is empty only for a group record.
  act_cal_action = vlm_decode_calendar_action(record.attachment_calendar_action());
  act_event_uid = record.attachment_calendar_event_uid();
  act_calendar_id = record.attachment_calendar_id();
}

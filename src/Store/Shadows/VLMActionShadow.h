// A value snapshot of one stored user action with the shadows of everything it acts on.
#pragma once

#include "Store/Actions/VLMActionMessageLabels.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Shadows/VLMAttachmentShadow.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <cstdint>
#include <functional>
#include <vector>

class VLMBaseOperation;

class VLMActionShadow {
 public:
  // Builds the shadow and loads it from the record; load_action's errors pass through.
  static std::shared_ptr<VLMActionShadow> make(const VLMAction& action);
  // Refills this shadow from the record. Throws VLMError action_error::missing_zguid,
  // action_error::missing_account, or the error of a nested shadow.
  void load_action(const VLMAction& action);

  std::string action_zguid;
  // The record's type; none when its text is absent or names no type.
  vlm_action_type act_type = vlm_action_type::none;
  VLMShadowRef<VLMAction> action;
  // The operation running the action, set by the action runner; held weakly.
  std::weak_ptr<VLMBaseOperation> related_operation;
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::vector<std::shared_ptr<VLMThreadShadow>> thread_shadow;
  std::vector<std::shared_ptr<VLMMessageShadow>> messages_shadow;
  std::vector<std::shared_ptr<VLMFolderShadow>> folder_add_shadow;
  std::vector<std::shared_ptr<VLMFolderShadow>> folder_remove_shadow;
  std::vector<std::shared_ptr<VLMActionShadow>> actions_sub_shadow;
  // Per Gmail message id, the labels each message held before the command (or, on a record
  // that undoes one, the labels to put back); empty on records that keep none.
  VLMMessageLabels message_labels;
  std::int16_t act_group = 0;
  std::int16_t act_account_group = 0;
  std::int16_t act_is_undo = 0;
  std::int16_t action_is_undoable = 0;
  std::int16_t action_is_redo = 0;
  std::int16_t action_is_redoable = 0;
  std::int16_t act_retry = 0;
  std::int16_t act_no_run = 0;
  std::int16_t action_is_retryable = 0;
  std::optional<std::string> act_error;
  std::int16_t act_run_state = 0;
  // Upload progress of a send: the request's ticket, bytes sent, bytes expected.
  std::function<void(const void* ticket, std::uint64_t sent, std::uint64_t expected)> upload_progress_block;
  std::shared_ptr<VLMAttachmentShadow> attachment_shadow;
  std::optional<calendar_action> act_cal_action;
  std::optional<std::string> act_event_uid;
  std::optional<std::string> act_calendar_id;
  std::shared_ptr<VLMLocalMessageShadow> draft_shadow;
  nova::data::Date act_create_date{};
  std::int16_t act_needs_update_before_running = 0;

  // An undo that puts each message's labels back one by one: it names messages only, and each
  // gets the change VLMActionMessageLabels works out from what it held.
  bool restores_messages() const { return act_is_undo == 1 && !message_labels.empty(); }

 private:
  VLMActionShadow() = default;
};

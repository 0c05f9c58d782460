#include "Actions/Operations/VLMActionSendDraftOperation.h"

#include "Accounts/Google/VLMSendDraftGmailOperation.h"
#include "Actions/Operations/VLMActionRefreshFolderTypeDataOperation.h"
#include "Actions/Operations/VLMDraftGmailAccount.h"
#include "Actions/Run/VLMActionOperationRegistry.h"
#include "Contacts/Ranking/VLMContactRankDataOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMDelayOperation.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/System/EventsClient.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <cstdint>
#include <string>

namespace {

// One of the banner's notifications: the shadow as object, and shared under "action_shadow", so
// that the banner can hand the upload its progress block.
void post_sending(const char* name, const std::shared_ptr<VLMActionShadow>& shadow) {
  nova::NotificationCenter::default_center().post(name, {{"action_shadow", shadow}}, shadow.get());
}

// Posts `name` with the shadow as object once the step has finished, however it finished (with
// `only_when_run`: unless it was cancelled, a send that never went out posts nothing).
void post_when_finished(VLMBaseOperation& step, const char* name, const std::shared_ptr<VLMActionShadow>& shadow,
                        std::function<void()> before = {}, bool only_when_run = false) {
  step.set_complete_block([name, shadow, before = std::move(before), only_when_run](VLMBaseOperation& done) {
    if (only_when_run && done.is_cancelled()) return;
    if (before) before();
    post_sending(name, shadow);
  });
}

// The upload step: the operation the drafts register for "action_update_draft", made for a copy
// of the action that carries that type (so that the send's own shadow keeps naming the send as
// its running operation, for the banner's cancel). The copy hands the upload's progress to the
// block the send's shadow holds when the upload runs.
VLMOperationPtr upload_step(const std::shared_ptr<VLMActionShadow>& shadow) {
  auto upload = std::make_shared<VLMActionShadow>(*shadow);
  upload->act_type = vlm_action_type::update_draft;
  std::weak_ptr<VLMActionShadow> weak = shadow;
  upload->upload_progress_block = [weak](const void* ticket, std::uint64_t sent, std::uint64_t expected) {
    const auto send = weak.lock();
    if (send && send->upload_progress_block) send->upload_progress_block(ticket, sent, expected);
  };
  VLMOperationPtr operation = VLMActionOperationRegistry::shared().make_operation(*upload);
  auto* generic = dynamic_cast<VLMActionGenericOperationProtocol*>(operation.get());
  if (!generic) throw VLMError(action_error::cannot_execute_action_operation_mismatch);
  generic->action_shadow = upload;
  if (auto* step = dynamic_cast<VLMActionSendUploadStep*>(operation.get())) step->become_send_upload_step();
  return operation;
}

// A draft the upload took out of Drafts goes back there, visible and editable again.
void put_back_in_drafts(const VLMLocalMessage& local, nova::data::Transaction& transaction) {
  if (local.local_deleted_draft() == 0) return;
  const VLMFolder drafts = VLMAccountUtility::folder_of_type(local.account(), raw_value(folder_type::draft));
  if (!drafts) return;
  local.add_to_folders(drafts);
  local.set_local_deleted_draft(0);
  local.set_local_editing_draft(0);
  local.set_draft_is_online(local.draft_gmailMessageId().value_or("").empty() ? 0 : 1);
  if (VLMThread thread = local.thread()) VLMThreadUtility::update_thread_flags(thread);
  VLMMessageUtility::flags_from_folders(local, true, transaction);
}

std::shared_ptr<VLMActionRefreshFolderTypeDataOperation> refresh_step(const std::shared_ptr<VLMAccountShadow>& account,
                                                                      folder_type type) {
  auto refresh = std::make_shared<VLMActionRefreshFolderTypeDataOperation>();
  refresh->account_shadow = account;
  refresh->folder_type = type;
  return refresh;
}

}  // namespace

void VLMActionSendDraftOperation::run_action(const std::shared_ptr<VLMActionShadow>& shadow) {
  const std::shared_ptr<VLMLocalMessageShadow> draft = shadow->draft_shadow;
  if (!draft) throw VLMError(draft_error::missing_draft);
  // Made first: without an upload operation the send fails before the banner shows.
  VLMOperationPtr upload = upload_step(shadow);
  post_sending(vlm_send_notification::start_delay, shadow);

  auto delay = std::make_shared<VLMDelayOperation>();
  delay->seconds = delay_seconds;
  post_when_finished(*delay, vlm_send_notification::start_sending, shadow);

  auto send = std::make_shared<VLMSendDraftGmailOperation>();
  send->account_shadow = vlm_draft_gmail_account(*draft);
  send->draft = draft;
  post_when_finished(*send, vlm_send_notification::end_sending, shadow,
                     [] { nova::EventsClient::shared().send("sent_mail"); }, true);

  std::vector<VLMOperationPtr> steps{delay, upload, send};
  if (draft->reply_message_shadow) {
    auto rank = std::make_shared<VLMContactRankDataOperation>();
    rank->message_shadow = draft->reply_message_shadow;
    rank->rank_mode = contact_rank::rank_sent;
    steps.push_back(rank);
  }
  auto after = VLMActionGenericCompleteDataOperation::make<VLMAfterSendDataOperation>();
  after->action_shadow = shadow;
  after->draft = draft;
  post_when_finished(*after, vlm_send_notification::end_sending, shadow);
  steps.push_back(after);
  steps.push_back(refresh_step(draft->account, folder_type::inbox));
  steps.push_back(refresh_step(draft->account, folder_type::draft));
  run_children(steps, chain_mode::op_class, vlm_class<VLMAfterSendDataOperation>());
}

void VLMAfterSendDataOperation::update_store(const std::shared_ptr<VLMActionShadow>& /*shadow*/,
                                             nova::data::Transaction& transaction) {
  const VLMLocalMessage local = draft ? draft->local_message.in(transaction) : VLMLocalMessage();
  if (!local) throw VLMError(draft_error::missing_draft);
  if (draft->sender_shadow) VLMPreferenceData::shared().set_value(vlm_pref::last_sender, draft->sender_shadow->mail);
  VLMMessageUtility::delete_message(local, transaction);
}

VLMActionResult VLMAfterSendDataOperation::produce_action_result(const std::shared_ptr<VLMActionShadow>& shadow,
                                                                 bool canceled, const Errors& errors,
                                                                 nova::data::Transaction& transaction) {
  if (canceled || errors) {
    if (const VLMLocalMessage local = draft ? draft->local_message.in(transaction) : VLMLocalMessage())
      put_back_in_drafts(local, transaction);
  }
  return VLMActionGenericCompleteDataOperation::produce_action_result(shadow, canceled, errors, transaction);
}

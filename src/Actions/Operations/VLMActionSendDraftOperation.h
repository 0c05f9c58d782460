// The operation of send-draft actions: a 5-second hold the sending banner can cancel, the
// upload of the draft's final content (the draft-update operation the drafts register for
// "action_update_draft"), users.drafts.send, the ranking of the answered message's contacts
// (replies only), the after-send store update and outcome, then refreshes of the account's
// Inbox and Drafts. The banner follows it through three notifications of the default centre,
// each with the action shadow as object. Its result is the after-send step's.
//
// A cancel stops the running step at once and skips the rest but the after-send step, which
// writes the outcome canceled; the refreshes do not run. A failing step skips what follows up
// to the after-send step, which writes the failure; the refreshes still run. Either way a draft
// that the upload already took out of Drafts is put back there, so an unsent message is never
// left a deleted draft.
//
// The Gmail calls run on the service of the draft's sender, or of an alias's owning account.
#pragma once

#include "Actions/Run/VLMActionGenericCompleteDataOperation.h"
#include "Actions/Run/VLMActionGenericOperation.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <memory>

namespace vlm_send_notification {
inline constexpr const char* start_delay = "START_SEND_DELAY_MAIL_NOTY";    // the send starts
inline constexpr const char* start_sending = "START_SENDING_MAIL_NOTY";     // the hold ended
inline constexpr const char* end_sending = "END_SENDING_MAIL_NOTY";         // Gmail send, after-send
}  // namespace vlm_send_notification

// What the send asks of the operation registered for "action_update_draft" when that operation
// implements it: to run as the send's upload step (an upload whatever the record's type, whose
// closing step records no outcome of its own, the send's closing step does).
class VLMActionSendUploadStep {
 public:
  virtual ~VLMActionSendUploadStep() = default;
  virtual void become_send_upload_step() = 0;
};

class VLMActionSendDraftOperation : public VLMActionGenericOperation {
 public:
  static constexpr long delay_seconds = 5;

  // Without the shadow's draft: draft_error.missing_draft, nothing posted.
  void run_action(const std::shared_ptr<VLMActionShadow>& shadow) override;
};

// The after-send store update: "pref_last_sender" set to the sender's address and the local
// draft deleted in full. A draft that is gone: draft_error.missing_draft. When the send failed
// or was cancelled, a draft marked deleted (the upload took it out of Drafts) goes back into its
// account's Drafts folder, in the transaction that records the outcome: local_deleted_draft 0,
// local_editing_draft 0, draft_is_online 1 when it has a Gmail draft id.
class VLMAfterSendDataOperation : public VLMActionGenericCompleteDataOperation {
 public:
  std::shared_ptr<VLMLocalMessageShadow> draft;

  void update_store(const std::shared_ptr<VLMActionShadow>& shadow, nova::data::Transaction& transaction) override;
  VLMActionResult produce_action_result(const std::shared_ptr<VLMActionShadow>& shadow, bool canceled,
                                        const Errors& errors, nova::data::Transaction& transaction) override;
};

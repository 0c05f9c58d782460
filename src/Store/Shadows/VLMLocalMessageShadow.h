// A value snapshot of a draft written in this application, and the draft identity handed to
// draft operations.
#pragma once

#include "Store/Shadows/VLMMessageShadow.h"

#include <cstdint>

class VLMLocalMessageShadow : public VLMMessageShadow {
 public:
  // Throws VLMError draft_error::missing_sender, the message shadow's errors, or the reply
  // message shadow's errors.
  static std::shared_ptr<VLMLocalMessageShadow> make(const VLMLocalMessage& draft);

  VLMShadowRef<VLMLocalMessage> local_message;
  std::shared_ptr<VLMAccountShadow> sender_shadow;
  std::string subject;
  std::shared_ptr<VLMMessageShadow> reply_message_shadow;
  composer_type c_type = composer_type::new_message;
  composer_style c_style = composer_style::html;
  std::int16_t send_archive = 0;
  std::string gmail_draft_id;
  std::string rfc_message_id;
  std::int16_t local_editing_draft = 0;
  // An action shadow that carries the draft overwrites these two.
  std::int16_t include_attachments = 1;
  std::int16_t delete_local = 0;
  std::int16_t save_online = 1;
};

// The identity of a draft; the composer sets the flags after construction.
class VLMLocalMessageInfo {
 public:
  // Throws VLMError draft_error::missing_gmail_draft when the draft has no zguid.
  static std::shared_ptr<VLMLocalMessageInfo> make(const VLMLocalMessage& draft);

  std::string draft_guid;
  std::string gmail_draft_id;
  std::int16_t include_attachments = 1;
  std::int16_t delete_local = 0;
  std::int16_t send_archive = 0;
  std::int16_t end_editing = 0;
};

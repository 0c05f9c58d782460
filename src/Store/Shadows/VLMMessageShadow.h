// A value snapshot of a message, with the shadows of its account and thread.
#pragma once

#include "Store/Shadows/VLMThreadShadow.h"

class VLMMessageShadow {
 public:
  // Throws VLMError data_error::missing_messageid, missing_account, missing_thread, or the
  // thread shadow's error.
  // `account_shadow`: as in VLMAccountShadow::of, shared with the thread's shadow too.
  static std::shared_ptr<VLMMessageShadow> make(const VLMMessage& message,
                                                const std::shared_ptr<VLMAccountShadow>& account_shadow = nullptr);
  virtual ~VLMMessageShadow() = default;

  std::string zguid;
  VLMShadowRef<VLMMessage> message;
  std::string gmail_message_id;
  std::shared_ptr<VLMAccountShadow> account;
  std::shared_ptr<VLMThreadShadow> thread;

 protected:
  // Fills the fields above from `message`.
  void fill_message(const VLMMessage& message, const std::shared_ptr<VLMAccountShadow>& account_shadow = nullptr);
};

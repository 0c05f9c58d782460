// A value snapshot of a thread.
#pragma once

#include "Store/Shadows/VLMAccountShadow.h"

class VLMThreadShadow {
 public:
  // Throws VLMError data_error::missing_thread_id, then data_error::missing_account.
  // `account_shadow`, when it is the shadow of the thread's account made in the same
  // transaction, is shared instead of making another.
  static std::shared_ptr<VLMThreadShadow> make(const VLMThread& thread,
                                               const std::shared_ptr<VLMAccountShadow>& account_shadow = nullptr);

  std::string zguid;
  VLMShadowRef<VLMThread> thread;
  std::string gmail_thread_id;
  std::shared_ptr<VLMAccountShadow> account_shadow;
};

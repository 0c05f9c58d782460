/*
 * Checks a thread's Gmail id and account, then copies the thread.
 */
#include "Store/Shadows/VLMThreadShadow.h"

#include "Core/Errors/VLMErrorEnums.h"

std::shared_ptr<VLMThreadShadow> VLMThreadShadow::make(const VLMThread& thread,
                                                       const std::shared_ptr<VLMAccountShadow>& account_shadow) {
  auto thread_id = thread.gmailThreadId();
  if (!thread_id) throw VLMError(data_error::missing_thread_id);
  VLMAccount account = thread.account();
  if (!account) throw VLMError(data_error::missing_account);

  auto shadow = std::make_shared<VLMThreadShadow>();
  shadow->zguid = thread.zguid();
  shadow->thread = VLMShadowRef<VLMThread>(thread);
  shadow->gmail_thread_id = *thread_id;
  // A message passes its own account shadow here, so both can point to one object; with a null
  // argument a new one is made.
  shadow->account_shadow = VLMAccountShadow::of(account, account_shadow);
  return shadow;
}

/*
 * Decides whether a waiting account is signed up and, if so, queues an optional lookup followed by
 * the sign-up request. The two share the looked-up facts through the shared VLMLocalInfo.
 */
#include "Accounts/Newsletter/VLMNewsletterOperation.h"

#include "Accounts/Newsletter/VLMCloudFunctionChimpOperation.h"
#include "Accounts/Newsletter/VLMLocalInfo.h"
#include "Accounts/Newsletter/VLMLocalInfoOperation.h"
#include "Accounts/Newsletter/VLMNewsletterRequests.h"
#include "Accounts/Newsletter/VLMNewsletterSettings.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Shadows/VLMAccountShadow.h"

void VLMNewsletterOperation::execute() {
  if (!account_shadow) throw VLMError(data_error::missing_account);
  if (account_shadow->newsletter_state != newsletter_condition::waiting ||
      !VLMNewsletterSettings::shared().signup_enabled()) {
    finish(VLMValue(), std::nullopt);
    return;
  }
  VLMLocalInfo& info = VLMLocalInfo::shared();
  VLMOperationList children;
  // Only the IP address decides: a lookup that found a country but no address is repeated for the
  // next sign-up.
  if (!info.my_ip()) {
    auto lookup = std::make_shared<VLMLocalInfoOperation>();
    lookup->network_lookup = true;
    lookup->set_complete_block(VLMLocalInfo::shared_update_block());
    children.push_back(lookup);
  }
  auto signup = std::make_shared<VLMCloudFunctionChimpOperation>();
  // An empty address is left absent so that the request fails with missing_email and is not sent.
  if (!account_shadow->mail.empty()) signup->mail = account_shadow->mail;
  signup->mail_chimp_list = info.my_mail_chimp_list();
  // Still absent when a lookup was queued above; the sign-up's build_request then looks for the
  // address again.
  signup->ip = info.my_ip();
  vlm_chain_flags_off({signup});
  children.push_back(signup);
  run_children(children, chain_mode::op_none);
}

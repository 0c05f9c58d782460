/*
 * Turns the sheet's two yes/no answers into stored states, written to the account row and its
 * shadow together so that the two agree.
 */
#include "Accounts/AddAccount/VLMAddAccountPushSubChooseDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Enums/VLMStoredEnums.h"

bool VLMAddAccountPushSubChooseDataOperation::transaction_body(nova::data::Transaction& t) {
  std::optional<VLMAccountPushNewsletterChoose> choice = psc;
  if (!choice) {
    if (VLMOperationPtr previous = previous_operation()) choice = previous->result().as<VLMAccountPushNewsletterChoose>();
  }
  // Both checks come before the first write, so a missing choice or account leaves the row and the
  // shadow unchanged.
  if (!choice) throw VLMError(data_error::missing_add_account_choice);
  VLMAccount account = account_shadow ? account_shadow->account.in(t) : VLMAccount();
  if (!account) throw VLMError(data_error::missing_account);

  const push_condition push = choice->push ? push_condition::p_add : push_condition::p_none;
  // A wanted newsletter is stored as waiting, not as done: push true with newsletter true gives
  // p_add and waiting, both false give p_none and none.
  const newsletter_condition newsletter = choice->newsletter ? newsletter_condition::waiting : newsletter_condition::none;
  account.set_pushState(static_cast<std::int16_t>(push));
  account.set_newsletterState(static_cast<std::int16_t>(newsletter));
  account_shadow->push_state = push;
  account_shadow->newsletter_state = newsletter;
  log_custom_event("add_account push:" + std::string(push == push_condition::p_add ? "p_add" : "p_none") + " nl:" + std::to_string(static_cast<int>(newsletter)));
  return true;
}

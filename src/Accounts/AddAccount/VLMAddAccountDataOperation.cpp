/*
 * Turns the sign-in information left by the previous operation into a stored account within the
 * caller's transaction, and returns a shadow of it. The checks that throw here come before the
 * first delete or create, so a refused sign-in has changed nothing in the store by then.
 */
#include "Accounts/AddAccount/VLMAddAccountDataOperation.h"

#include "Accounts/Google/VLMGoogleAuthorizationArchive.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Queries/VLMAccountQueryUtility.h"

std::shared_ptr<VLMAccountShadow> VLMAddAccountDataOperation::transaction_body(nova::data::Transaction& t) {
  // The field is overwritten on each run, so a value set beforehand is not used; without a
  // previous operation the run ends in missing_account_info.
  if (VLMOperationPtr previous = previous_operation()) {
    account_info = previous->result().as<std::shared_ptr<VLMAccountInfo>>().value_or(nullptr);
  } else {
    account_info = nullptr;
  }
  if (!account_info) throw VLMError(data_error::missing_account_info);
  if (!account_info->auth) throw VLMError(gmail_error::missing_oauth_state);
  const std::optional<std::string> found_mail = account_info->account_mail();
  // The same key serves the lookup and the stored mail, so later lookups compare like with like.
  // The empty check covers both an absent address and a key that comes out empty.
  const std::string mail = found_mail ? VLMAccountQueryUtility::mail_key(*found_mail) : std::string();
  if (mail.empty()) throw VLMError(data_error::missing_email);

  if (VLMAccount existing = VLMAccountQueryUtility::fetch_account_by_mail(mail, t)) {
    if (existing.alias() != 1) throw VLMError(data_error::account_mail_already_exist);
    t.delete_object(existing.object());  // a send-as alias becomes an account of its own
  }

  const std::shared_ptr<nova::google::GoogleAuthorization>& auth = account_info->auth;
  std::shared_ptr<nova::google::GoogleAuthorization> stored = auth;
  // An authorization lacking either identity field is rebuilt around the same auth state. With an
  // empty user_id and a user information "id" of "42", the rebuilt one carries "42" and the mail
  // key.
  if (auth->identity().user_id.empty() || auth->identity().user_email.empty()) {
    stored = VLMGoogleAuthorizationArchive::make(auth->auth_state(), {"", account_info->user_id().value_or(""), mail, "1"});
  }
  const nova::google::AuthState state = stored->auth_state();

  VLMAccount account = VLMAccount::create(t);
  account.set_mail(mail);
  if (account_info->user_info && account_info->user_info->is_object()) {
    auto name = account_info->user_info->find("name");
    if (name != account_info->user_info->end() && name->is_string()) account.set_name(name->get<std::string>());
  }
  account.set_accountType(raw_value(account_type::gmail));
  account.set_accountState(raw_value(account_state::enabled));
  if (auto user_id = account_info->user_id()) account.set_userId(*user_id);
  if (account_info->picture_data) account.set_imageData(*account_info->picture_data);
  // Empty tokens and an absent expiration leave their fields unset instead of storing blanks.
  if (!state.access_token().empty()) account.set_tokenAccess(state.access_token());
  if (state.last_token_response.access_token_expiration) {
    account.set_tokenExpirationDate(
        std::chrono::time_point_cast<std::chrono::microseconds>(*state.last_token_response.access_token_expiration));
  }
  if (!state.refresh_token().empty()) account.set_tokenRefresh(state.refresh_token());
  // Archives the completed authorization, not the one received, so the filled-in identity is kept
  // with the account.
  account.set_tokenData(VLMGoogleAuthorizationArchive::archive(*stored));

  VLMPathUtility::create_account_path(account);
  return VLMAccountShadow::make(account);
}

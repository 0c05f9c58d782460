#include "Store/Setup/VLMStoreDataSteps.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Data/BatchUpdate.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Queries/VLMAccountQueryUtility.h"

#include <map>
#include <string>

namespace {

// Account mails were once lower-cased byte by byte, which left letters outside ASCII in their
// case: each account's stored mail becomes its mail key. Accounts that would end up with one
// key keep their mails as they are (logged), so that neither is hidden behind the other's
// lookups. Aliases keep the address as Gmail gives it.
void rekey_account_mails(nova::data::Transaction& t) {
  std::map<std::string, std::vector<VLMAccount>> by_key;
  for (const VLMAccount& account : VLMAccount::fetch(t, VLMAccount::request())) {
    if (account.alias() == 1) continue;
    if (const auto mail = account.mail()) by_key[VLMAccountQueryUtility::mail_key(*mail)].push_back(account);
  }
  for (auto& [key, accounts] : by_key) {
    if (accounts.size() > 1) {
      log_warn(std::to_string(accounts.size()) + " accounts share the mail key " + key +
               ": their mails stay as they are");
      continue;
    }
    if (accounts.front().mail() != key) accounts.front().set_mail(key);
  }
}

// Accounts and aliases were once stored with useSignature left at 0, which kept every signature
// out of their messages: they sign their messages, as new ones do.
void sign_account_messages(nova::data::Transaction& t) {
  const nova::data::Key flag("useSignature");
  nova::data::update_all(t, VLMAccount::request().where(flag.is_null() || flag <= 0),
                         {{"useSignature", std::int64_t{1}}});
}

}  // namespace

std::vector<nova::data::DataStep> vlm_store_data_steps() {
  return {{"account_mail_keys", rekey_account_mails}, {"account_signatures_on", sign_account_messages}};
}

#include "Accounts/Aliases/VLMAliasListSyncDataOperation.h"

#include "Accounts/Aliases/VLMAliasUtility.h"
#include "Accounts/Aliases/VLMGmailSendAs.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Queries/VLMAccountQueryUtility.h"
#include "Store/Signatures/VLMSignatureUtility.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <vector>

using nova::data::Transaction;

namespace {

const std::string kLogPrefix = "VLMAliasListSyncDataOperation ";

void log_failure(const std::string& prefix) {
  log_error(prefix + vlm_transaction_error(std::current_exception()).text());
}

// The lookup key of an address: spaces and tabs trimmed from both ends, lower-cased.
std::string address_key(const std::string& address) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const auto first = std::find_if_not(address.begin(), address.end(), blank);
  const auto last = std::find_if_not(address.rbegin(), address.rend(), blank).base();
  std::string key = first < last ? std::string(first, last) : std::string();
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

// A Gmail signature row of `row` with the signature's HTML; false (logged, the row stays
// without flags) when its folder cannot be made.
bool make_gmail_signature(const VLMAccount& row, const std::string& html, Transaction& t) {
  VLMSignature signature = VLMSignature::create(t);
  signature.set_account(row);
  try {
    VLMPathUtility::create_signature_path(signature);
  } catch (...) {
    log_failure(kLogPrefix);
    return false;
  }
  signature.set_signGmail(1);
  signature.set_signDefault(1);
  signature.set_signHtml(html);
  return true;
}

// One send-as entry; true when it made a Gmail signature row.
bool sync_entry(const VLMGmailSendAs& entry, const VLMAccount& account, Transaction& t) {
  if (!entry.sendAsEmail) return false;
  const std::string key = address_key(*entry.sendAsEmail);
  if (key.empty()) return false;  // a blank address names nobody
  const std::string html = entry.signature.value_or("");

  VLMAccount found;
  try {
    found = VLMAccountQueryUtility::fetch_account_by_mail(key, t);
  } catch (...) {
    log_failure(kLogPrefix);
    return false;
  }

  if (found) {
    if (VLMAlias alias = VLMAlias::cast(found.object()); alias && alias.alias() == 1 && alias.account()) {
      const VLMAccount owner = alias.account();
      alias.set_accountState(owner.accountState());
      alias.set_accountType(owner.accountType());
      return false;
    }
    if (found.alias() != 0) return false;
    // A Gmail account: this account's own address, or another account of the user.
    if (VLMSignatureUtility::gmail_signature(found)) return false;
    return make_gmail_signature(found, html, t);
  }

  // The account's own address, whatever the letter case it was stored with.
  if (const auto mail = account.mail(); mail && key == address_key(*mail)) return false;
  VLMAlias alias;
  try {
    alias = VLMAliasUtility::create_alias(key, account, t);
  } catch (...) {
    log_failure(kLogPrefix);
    return false;
  }
  alias.set_name(entry.displayName);
  return make_gmail_signature(alias, html, t);
}

// An empty default signature for every row of the account that has none.
void make_missing_signatures(const VLMAccount& account, Transaction& t) {
  for (const VLMAccount& row : VLMAccountUtility::accounts_with_aliases({account})) {
    if (row.signatures_count() > 0) continue;
    VLMSignature signature = VLMSignature::create(t);
    signature.set_account(row);
    try {
      VLMPathUtility::create_signature_path(signature);
      signature.set_signDefault(1);
    } catch (...) {
      log_failure(kLogPrefix + "create missing signature ");
    }
  }
}

}  // namespace

bool VLMAliasListSyncDataOperation::transaction_body(Transaction& t) {
  const VLMAccount account = account_shadow ? account_shadow->account.in(t) : VLMAccount();
  if (!account) throw VLMError(data_error::missing_account);

  std::vector<VLMGmailSendAs> entries;
  if (VLMOperationPtr previous = previous_operation()) {
    if (auto response = previous->result().as<VLMGmailSendAsList>(); response && response->sendAs) {
      entries = std::move(*response->sendAs);
    }
  }

  bool made_gmail_signature = false;
  for (const VLMGmailSendAs& entry : entries) {
    if (sync_entry(entry, account, t)) made_gmail_signature = true;
  }
  make_missing_signatures(account, t);
  return made_gmail_signature;
}

#include "Store/Queries/VLMAccountQueryUtility.h"

#include <algorithm>
#include <cctype>

using nova::data::Key;
using nova::data::Predicate;

VLMFetchClauses VLMAccountQueryUtility::accounts_chain(bool include_all, account_type type, account_state state,
                                                       std::optional<bool> alias) {
  Predicate filter;  // with no condition at all every account is listed
  if (type != account_type::none) {
    filter = filter && Key("accountType") == static_cast<int>(type);
  } else if (!include_all) {
    filter = filter && Key("accountType") != static_cast<int>(account_type::all);
  }
  if (alias) filter = filter && Key("alias") == (*alias ? 1 : 0);
  if (state != account_state::all) filter = filter && Key("accountState") == static_cast<int>(state);
  VLMFetchClauses clauses;
  clauses.filter = filter;
  clauses.order = {{"order", true}};
  return clauses;
}

VLMAccount VLMAccountQueryUtility::fetch_all_account(nova::data::Transaction& t) {
  return VLMAccount::fetch_one(t, VLMAccount::request().where(Key("accountType") == static_cast<int>(account_type::all)));
}

std::string VLMAccountQueryUtility::mail_key(const std::string& mail) {
  auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto first = std::find_if_not(mail.begin(), mail.end(), blank);
  auto last = std::find_if_not(mail.rbegin(), mail.rend(), blank).base();
  std::string key = first < last ? std::string(first, last) : std::string();
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

VLMAccount VLMAccountQueryUtility::fetch_account_by_mail(const std::string& mail, nova::data::Transaction& t) {
  return VLMAccount::fetch_one(t, VLMAccount::request().where(Key("mail") == mail_key(mail)));
}

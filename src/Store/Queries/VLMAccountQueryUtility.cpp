#include "Store/Queries/VLMAccountQueryUtility.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>

using nova::data::Key;
using nova::data::Predicate;

namespace {

// Unicode's default (language-independent) lower-case mapping, then the composed form, so that
// a letter written composed or decomposed, upper or lower case, gives one key. Nothing when the
// text is not well-formed UTF-8.
std::optional<std::string> unicode_lower(const std::string& text) {
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  std::string round_trip;
  unicode.toUTF8String(round_trip);
  if (round_trip != text) return std::nullopt;  // ill-formed bytes were replaced
  icu::UnicodeString lower = unicode;
  lower.toLower(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::nullopt;
  const icu::UnicodeString composed = nfc->normalize(lower, status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  composed.toUTF8String(out);
  return out;
}

}  // namespace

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
  if (auto lower = unicode_lower(key)) return *lower;
  // Not UTF-8: the bytes stay, ASCII letters are lower-cased.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
  return key;
}

VLMAccount VLMAccountQueryUtility::fetch_account_by_mail(const std::string& mail, nova::data::Transaction& t) {
  return VLMAccount::fetch_one(t, VLMAccount::request().where(Key("mail") == mail_key(mail)));
}

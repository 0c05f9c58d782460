/*
 * Turns the parts of a request that the Gmail handlers share into typed values, and picks the
 * mailbox a call works on. mailbox_of reads context.account without a check, so it needs a route
 * on which the account has been set.
 */
#include "gmail/GmailRequest.h"

#include "core/Encoding.h"
#include "server/FakeState.h"

namespace nova::google_fake {

Mailbox& mailbox_of(CallContext& context) {
  const std::string& user = context.path_param("userId");
  Account& account = *context.account;
  if (user != "me" && !iequals(user, account.profile.email)) {
    throw ApiError{403, "Delegation denied for " + account.profile.email, "forbidden"};
  }
  return account.mailbox;
}

bool bool_param(const ApiRequest& request, const char* name, bool fallback) {
  const auto value = request.param(name);
  // The fallback is for a missing parameter only. One that is present must be exactly "true", "1",
  // "false" or "0"; "TRUE" or an empty value is a bad request.
  if (!value) return fallback;
  if (*value == "true" || *value == "1") return true;
  if (*value == "false" || *value == "0") return false;
  throw bad_request(std::string("Invalid value for ") + name + ": " + *value, "invalid");
}

ListFilter list_filter(const ApiRequest& request) {
  ListFilter filter;
  filter.q = request.param("q").value_or("");
  filter.label_ids = request.params_named("labelIds");
  filter.include_spam_trash = bool_param(request, "includeSpamTrash", false);
  return filter;
}

FormatRequest format_request(const ApiRequest& request) {
  return {parse_format(request.param("format")), request.params_named("metadataHeaders")};
}

std::string gmail_path(const std::string& rest) { return "/gmail/v1/users/{userId}" + rest; }

}  // namespace nova::google_fake

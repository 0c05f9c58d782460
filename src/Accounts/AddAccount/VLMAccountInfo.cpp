/*
 * Answers the new account's mail and identifier from the first sign-in source that has them, the
 * authorization before the JSON objects; a missing or non-string JSON field counts as absent.
 */
#include "Accounts/AddAccount/VLMAccountInfo.h"

namespace {

std::optional<std::string> text_of(const std::optional<nlohmann::json>& object, const char* key) {
  if (!object || !object->is_object()) return std::nullopt;
  auto found = object->find(key);
  if (found == object->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

std::optional<std::string> VLMAccountInfo::account_mail() const {
  if (auth && !auth->identity().user_email.empty()) return auth->identity().user_email;
  for (auto candidate : {text_of(profile, "emailAddress"), text_of(user_info, "email")}) {
    if (candidate && !candidate->empty()) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> VLMAccountInfo::user_id() const {
  if (auth && !auth->identity().user_id.empty()) return auth->identity().user_id;
  // Unlike the mail, an empty "id" string is passed on as it is, so a present value can still be
  // empty.
  return text_of(user_info, "id");
}

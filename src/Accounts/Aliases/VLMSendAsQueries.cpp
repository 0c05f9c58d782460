/*
 * Builds send-as requests on one collection path: the list call uses it bare, the get and patch
 * calls append the address as a single encoded segment. Nothing is sent here; the caller executes
 * the returned Query.
 */
#include "Accounts/Aliases/VLMSendAsQueries.h"

#include "Platform/Net/UrlEncoding.h"

using nova::google::Query;

namespace vlm_send_as {
namespace {

const std::string kSendAs = "/gmail/v1/users/me/settings/sendAs";

std::string address_path(const std::string& send_as_email) {
  return kSendAs + "/" + nova::net::percent_encode(send_as_email);
}

}  // namespace

Query list_query() { return Query::get(kSendAs); }

Query get_query(const std::string& send_as_email) { return Query::get(address_path(send_as_email)); }

Query patch_query(const std::string& send_as_email, const VLMGmailSendAs& send_as) {
  return Query::with_body("PATCH", address_path(send_as_email), to_json(send_as));
}

}  // namespace vlm_send_as

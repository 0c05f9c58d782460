/*
 * Builds the read requests without sending them. The batch functions call the single builder for
 * each id, so a message asked for in a batch gets the same path and format as one asked for alone.
 */
#include "Sync/Gmail/VLMGmailGetQueries.h"

#include "Accounts/Google/VLMGmailWriteQueries.h"
#include "Platform/Net/UrlEncoding.h"

namespace vlm_gmail_get {

namespace {
const std::string users_me = "/gmail/v1/users/me/";
}

nova::google::Query message(const std::string& id, const std::string& format) {
  return nova::google::Query::get(users_me + "messages/" + nova::net::percent_encode(id), {{"format", format}});
}

nova::google::Query thread(const std::string& id, const std::string& format) {
  return nova::google::Query::get(users_me + "threads/" + nova::net::percent_encode(id), {{"format", format}});
}

// Each id is encoded by itself so that only the path's own slashes separate: ids "a/b" and "c"
// give "messages/a%2Fb/attachments/c".
nova::google::Query attachment(const std::string& message_id, const std::string& attachment_id) {
  return nova::google::Query::get(users_me + "messages/" + nova::net::percent_encode(message_id) + "/attachments/" +
                                  nova::net::percent_encode(attachment_id));
}

nova::google::BatchQuery messages(const std::vector<std::string>& ids, const std::string& format) {
  // The lambda borrows `format` by reference, so it must not be kept beyond this call.
  return vlm_gmail_write::batch_of(ids, [&format](const std::string& id) { return message(id, format); });
}

nova::google::BatchQuery threads(const std::vector<std::string>& ids, const std::string& format) {
  return vlm_gmail_write::batch_of(ids, [&format](const std::string& id) { return thread(id, format); });
}

}  // namespace vlm_gmail_get

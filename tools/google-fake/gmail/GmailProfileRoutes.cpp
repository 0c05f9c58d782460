/*
 * Serves the profile totals and the send-as settings of the caller's mailbox. The get, patch and
 * update handlers look an entry up by its address with Mailbox::send_as; PATCH and PUT share one
 * handler, which lets patch_send_as edit the stored entry in place and then renders that same
 * entry.
 */
#include "gmail/GmailRequest.h"
#include "gmail/GmailRoutes.h"
#include "server/FakeState.h"

namespace nova::google_fake {

using nlohmann::json;

namespace {

// The fields of a send-as patch that a user may change.
void patch_send_as(Mailbox& mailbox, SendAs& target, const json& body) {
  if (!body.is_object()) throw bad_request("Invalid JSON payload received.", "invalid");
  auto text = [&](const char* key, std::string& field) {
    // An absent key and an explicit null both leave the field as it is; an empty string is a value
    // and clears it.
    if (!body.contains(key) || body[key].is_null()) return;
    if (!body[key].is_string()) throw bad_request(std::string("Invalid value for ") + key, "invalid");
    field = body[key].get<std::string>();
  };
  text("displayName", target.display_name);
  text("replyToAddress", target.reply_to);
  text("signature", target.signature);
  // The primary address keeps its treat_as_alias whatever is sent, and a value that is not a
  // boolean is ignored.
  if (body.contains("treatAsAlias") && body["treatAsAlias"].is_boolean() && !target.is_primary) {
    target.treat_as_alias = body["treatAsAlias"];
  }
  // Only a literal true acts. Sending false changes nothing: the default moves away from an entry
  // when another one is made the default.
  if (body.contains("isDefault") && body["isDefault"] == true) {
    // The flag is cleared on all entries first and set on the target last, which leaves exactly
    // one default.
    for (auto& entry : mailbox.send_as()) entry.is_default = false;
    target.is_default = true;
  }
}

}  // namespace

void add_gmail_profile_routes(Router& router, FakeState&) {
  router.add("GET", gmail_path("/profile"), "gmail.users.getProfile", Access::bearer, 1, [](CallContext& c) {
    Mailbox& mailbox = mailbox_of(c);
    return ApiResponse::json(200, {{"emailAddress", mailbox.owner()},
                                   {"messagesTotal", mailbox.message_count()},
                                   {"threadsTotal", mailbox.thread_count()},
                                   {"historyId", std::to_string(mailbox.history_id())}});
  });

  router.add("GET", gmail_path("/settings/sendAs"), "gmail.users.settings.sendAs.list", Access::bearer, 1,
             [](CallContext& c) {
               json list = json::array();
               for (const auto& entry : mailbox_of(c).send_as()) list.push_back(send_as_json(entry));
               return ApiResponse::json(200, {{"sendAs", list}});
             });

  router.add("GET", gmail_path("/settings/sendAs/{sendAsEmail}"), "gmail.users.settings.sendAs.get", Access::bearer, 1,
             [](CallContext& c) {
               return ApiResponse::json(200, send_as_json(mailbox_of(c).send_as(c.path_param("sendAsEmail"))));
             });

  for (const char* method : {"PATCH", "PUT"}) {
    const std::string api_method =
        std::string("gmail.users.settings.sendAs.") + (method[1] == 'A' ? "patch" : "update");
    router.add(method, gmail_path("/settings/sendAs/{sendAsEmail}"), api_method, Access::bearer, 100,
               [](CallContext& c) {
                 Mailbox& mailbox = mailbox_of(c);
                 SendAs& target = mailbox.send_as(c.path_param("sendAsEmail"));
                 patch_send_as(mailbox, target, parse_json_body(c.request.body));
                 return ApiResponse::json(200, send_as_json(target));
               });
  }
}

}  // namespace nova::google_fake

/*
 * Serves the message and attachment methods. Handlers resolve the mailbox with mailbox_of, hand
 * the parsed request to Mailbox and send back JSON, or an empty reply for deletes and batch calls.
 * Listing filters the whole mailbox first and cuts a page out of the result afterwards, while
 * trash and untrash are label changes that keep the message stored.
 */
#include "core/Clock.h"
#include "core/Encoding.h"
#include "gmail/GmailRequest.h"
#include "gmail/GmailRoutes.h"
#include "server/FakeState.h"

namespace nova::google_fake {

using nlohmann::json;

namespace {

constexpr std::size_t max_bulk_ids = 1000;

std::vector<std::string> bulk_ids(const json& body) {
  auto ids = string_list(body, "ids");
  // Exactly 1000 ids pass and 1001 are refused, before the mailbox is touched.
  if (ids.size() > max_bulk_ids) throw bad_request("Too many ids: at most 1000", "invalid");
  return ids;
}

}  // namespace

void add_gmail_message_routes(Router& router, FakeState&) {
  router.add("GET", gmail_path("/messages"), "gmail.users.messages.list", Access::bearer, 5, [](CallContext& c) {
    Mailbox& mailbox = mailbox_of(c);
    const auto found = mailbox.list_messages(list_filter(c.request), now_ms());
    // The window is cut from the full, newest-first match list. With 250 matches and a window from
    // 100 to 200, the reply holds 100 references and resultSizeEstimate is still 250.
    const Page page = page_of(c.request, found.size(), 100, 500);
    json out = json::object();
    // An empty window leaves the "messages" key out altogether instead of sending an empty array.
    if (page.end > page.begin) {
      json messages = json::array();
      for (std::size_t i = page.begin; i < page.end; ++i) messages.push_back(message_reference_json(*found[i]));
      out["messages"] = messages;
    }
    if (page.next_page_token) out["nextPageToken"] = *page.next_page_token;
    out["resultSizeEstimate"] = found.size();
    return ApiResponse::json(200, out);
  });

  router.add("GET", gmail_path("/messages/{id}"), "gmail.users.messages.get", Access::bearer, 5, [](CallContext& c) {
    // The format is read before the message is looked up, so an error it raises comes ahead of a
    // not_found for the id.
    const FormatRequest format = format_request(c.request);
    return ApiResponse::json(200, message_json(mailbox_of(c).message(c.path_param("id")), format));
  });

  router.add("POST", gmail_path("/messages/{id}/modify"), "gmail.users.messages.modify", Access::bearer, 5,
             [](CallContext& c) {
               const auto change = label_change_from(parse_json_body(c.request.body));
               return ApiResponse::json(200,
                                        message_labels_json(mailbox_of(c).modify_message(c.path_param("id"), change)));
             });

  router.add("POST", gmail_path("/messages/batchModify"), "gmail.users.messages.batchModify", Access::bearer, 50,
             [](CallContext& c) {
               const json body = parse_json_body(c.request.body);
               // Both arguments are complete before batch_modify starts, so a bad id list or label
               // change alters no message. Ids that match no message are skipped there, not
               // reported.
               mailbox_of(c).batch_modify(bulk_ids(body), label_change_from(body));
               return ApiResponse::no_content();
             });

  router.add("POST", gmail_path("/messages/batchDelete"), "gmail.users.messages.batchDelete", Access::bearer, 50,
             [](CallContext& c) {
               // Unknown ids are skipped, so the reply is the same empty one even when nothing was
               // deleted.
               mailbox_of(c).batch_delete(bulk_ids(parse_json_body(c.request.body)));
               return ApiResponse::no_content();
             });

  router.add("POST", gmail_path("/messages/{id}/trash"), "gmail.users.messages.trash", Access::bearer, 5,
             [](CallContext& c) {
               return ApiResponse::json(200, message_labels_json(mailbox_of(c).trash_message(c.path_param("id"))));
             });

  router.add("POST", gmail_path("/messages/{id}/untrash"), "gmail.users.messages.untrash", Access::bearer, 5,
             [](CallContext& c) {
               return ApiResponse::json(200, message_labels_json(mailbox_of(c).untrash_message(c.path_param("id"))));
             });

  router.add("DELETE", gmail_path("/messages/{id}"), "gmail.users.messages.delete", Access::bearer, 10,
             [](CallContext& c) {
               // Unlike trash, this removes the stored message; an unknown id throws not_found.
               mailbox_of(c).delete_message(c.path_param("id"));
               return ApiResponse::no_content();
             });

  router.add("GET", gmail_path("/messages/{messageId}/attachments/{id}"), "gmail.users.messages.attachments.get",
             Access::bearer, 5, [](CallContext& c) {
               const StoredMessage& message = mailbox_of(c).message(c.path_param("messageId"));
               // Three cases share one not_found: the attachment id yields no part for this
               // message, the part is not in the parsed message, or the part is not marked
               // external and so is not served as an attachment.
               const auto part_id = attachment_part(c.path_param("id"), message.id);
               const MessagePart* part = part_id ? message.parsed->find_part(*part_id) : nullptr;
               if (!part || !part->external) throw not_found();
               return ApiResponse::json(200, {{"attachmentId", c.path_param("id")},
                                              {"size", part->body_size},
                                              {"data", base64_encode(part->data, true)}});
             });
}

}  // namespace nova::google_fake

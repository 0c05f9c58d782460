/*
 * Registers the draft methods of the Gmail API as handlers on the router. Each handler finds the
 * caller's mailbox through the call context, lets the mailbox do the work and converts the result
 * to JSON. Bodies that carry a message pass through upload_of, which checks and decodes them
 * before the mailbox is changed. Invalid input leaves a handler as a thrown ApiError.
 */
#include "core/Clock.h"
#include "core/Encoding.h"
#include "gmail/GmailRequest.h"
#include "gmail/GmailRoutes.h"
#include "server/FakeState.h"

namespace nova::google_fake {

using nlohmann::json;

namespace {

// A decoded message ready for the mailbox; thread_id is unset when the body names no thread or an
// empty one.
struct Upload {
  std::string raw;
  std::optional<std::string> thread_id;
};

// The `message` of a Draft body: its `raw` RFC 822 bytes (base64, web-safe or not) and threadId.
std::optional<Upload> upload_of(const json& draft) {
  if (!draft.is_object()) throw bad_request("Invalid JSON payload received.", "invalid");
  // No message is not an error here, because sending an existing draft needs only its id. Callers
  // that cannot do without one use required_upload.
  if (!draft.contains("message") || draft["message"].is_null()) return std::nullopt;
  const json& message = draft["message"];
  if (!message.is_object() || !message.contains("raw") || !message["raw"].is_string()) {
    throw bad_request("Missing draft message", "invalidArgument");
  }
  auto raw = base64_decode(message["raw"].get<std::string>());
  if (!raw) throw bad_request("Invalid value for ByteString: raw", "invalid");
  Upload upload{std::move(*raw), std::nullopt};
  // A threadId that is not a string, or is empty, counts as absent and does not fail the request.
  if (message.contains("threadId") && message["threadId"].is_string() &&
      !message["threadId"].get<std::string>().empty()) {
    upload.thread_id = message["threadId"].get<std::string>();
  }
  return upload;
}

Upload required_upload(const json& draft) {
  auto upload = upload_of(draft);
  if (!upload) throw bad_request("Missing draft message", "invalidArgument");
  return std::move(*upload);
}

}  // namespace

void add_gmail_draft_routes(Router& router, FakeState&) {
  router.add("POST", gmail_path("/drafts"), "gmail.users.drafts.create", Access::bearer, 10, [](CallContext& c) {
    Mailbox& mailbox = mailbox_of(c);
    Upload upload = required_upload(parse_json_body(c.request.body));
    const Draft& draft = mailbox.create_draft(std::move(upload.raw), upload.thread_id, now_ms());
    // Passing no format keeps the answer short: the message appears with its ids and labels,
    // without payload or snippet.
    return ApiResponse::json(200, draft_json(draft, mailbox.message(draft.message_id), std::nullopt));
  });

  router.add("PUT", gmail_path("/drafts/{id}"), "gmail.users.drafts.update", Access::bearer, 15, [](CallContext& c) {
    Mailbox& mailbox = mailbox_of(c);
    const json body = parse_json_body(c.request.body);
    Upload upload = required_upload(body);
    // The draft to replace comes from the path alone; an id in the body is not read.
    const Draft& draft = mailbox.update_draft(c.path_param("id"), std::move(upload.raw), upload.thread_id, now_ms());
    return ApiResponse::json(200, draft_json(draft, mailbox.message(draft.message_id), std::nullopt));
  });

  router.add("GET", gmail_path("/drafts/{id}"), "gmail.users.drafts.get", Access::bearer, 5, [](CallContext& c) {
    Mailbox& mailbox = mailbox_of(c);
    // The format is read before the draft is looked up, so a bad format is reported even when the
    // draft does not exist.
    const FormatRequest format = format_request(c.request);
    const Draft& draft = mailbox.draft(c.path_param("id"));
    return ApiResponse::json(200, draft_json(draft, mailbox.message(draft.message_id), format));
  });

  router.add("GET", gmail_path("/drafts"), "gmail.users.drafts.list", Access::bearer, 5, [](CallContext& c) {
    Mailbox& mailbox = mailbox_of(c);
    // The filter runs over the whole mailbox first and paging slices its result, so page tokens
    // count filtered drafts.
    const auto drafts = mailbox.list_drafts(list_filter(c.request), now_ms());
    const Page page = page_of(c.request, drafts.size(), 100, 500);
    json out = json::object();
    // An empty page leaves out the "drafts" key altogether instead of sending an empty array.
    if (page.end > page.begin) {
      json list = json::array();
      for (std::size_t i = page.begin; i < page.end; ++i) {
        list.push_back(
            {{"id", drafts[i].id}, {"message", message_reference_json(mailbox.message(drafts[i].message_id))}});
      }
      out["drafts"] = list;
    }
    if (page.next_page_token) out["nextPageToken"] = *page.next_page_token;
    // Counts the filtered drafts across all pages, not those on this page.
    out["resultSizeEstimate"] = drafts.size();
    return ApiResponse::json(200, out);
  });

  router.add("DELETE", gmail_path("/drafts/{id}"), "gmail.users.drafts.delete", Access::bearer, 10, [](CallContext& c) {
    mailbox_of(c).delete_draft(c.path_param("id"));
    return ApiResponse::no_content();
  });

  // Sends the draft as last uploaded; a body that also carries a message uploads it first.
  router.add("POST", gmail_path("/drafts/send"), "gmail.users.drafts.send", Access::bearer, 100, [](CallContext& c) {
    Mailbox& mailbox = mailbox_of(c);
    const json body = parse_json_body(c.request.body);
    // This must come before the id is read: upload_of rejects a body that is not an object with a
    // 400, while json::value would throw a type error of its own on it.
    auto upload = upload_of(body);
    std::string id = body.value("id", std::string());
    // A message without an id becomes a new draft, and one with an id replaces that draft's
    // content. Either way id then names the draft to send.
    if (upload) {
      id = id.empty() ? mailbox.create_draft(std::move(upload->raw), upload->thread_id, now_ms()).id
                      : mailbox.update_draft(id, std::move(upload->raw), upload->thread_id, now_ms()).id;
    }
    // Reached with an empty id when the body has neither an id nor a message, such as "{}" or an
    // empty body.
    if (id.empty()) throw bad_request("Invalid draft: an id or a message is required", "invalidArgument");
    return ApiResponse::json(200, message_labels_json(mailbox.send_draft(id, now_ms())));
  });
}

}  // namespace nova::google_fake

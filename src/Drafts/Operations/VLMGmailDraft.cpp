/*
 * Builds the requests for Gmail drafts and reads their JSON answers. Both readers go through
 * parse_object and draft_of, so single drafts and list entries are read alike. Create and update
 * share message_body, and the calls on one draft share draft_path.
 */
#include "Drafts/Operations/VLMGmailDraft.h"

#include "Core/Errors/VLMError.h"
#include "Platform/Net/UrlEncoding.h"
#include "Sync/Gmail/VLMGmailJson.h"

#include <nlohmann/json.hpp>

using nlohmann::json;
using nova::google::Query;

namespace {

const std::string kDrafts = "/gmail/v1/users/me/drafts";

json parse_object(std::string_view text) {
  // With exceptions off, bad text gives a discarded value instead of a throw; valid JSON such as
  // [] is refused by the object check.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) throw VLMError::foreign("json", 1, "not a JSON object");
  return root;
}

VLMGmailDraft draft_of(const json& object) {
  VLMGmailDraft draft;
  if (auto id = object.find("id"); id != object.end() && id->is_string()) draft.id = id->get<std::string>();
  // The message is written back to text because its reader takes text, not a parsed value.
  if (auto message = object.find("message"); message != object.end() && message->is_object())
    draft.message = vlm_gmail_json::message_from_json(message->dump());
  return draft;
}

// Unset fields are left out of the body rather than sent as null or empty.
json message_body(const VLMGmailRawMessage& message) {
  json body = json::object();
  if (message.raw) body["raw"] = *message.raw;
  if (message.threadId) body["threadId"] = *message.threadId;
  return body;
}

// For example, the id "a/b" gives "/gmail/v1/users/me/drafts/a%2Fb", still one path segment.
std::string draft_path(const std::string& draft_id) { return kDrafts + "/" + nova::net::percent_encode(draft_id); }

}  // namespace

std::string vlm_text(const VLMGmailDraft& draft) { return "VLMGmailDraft " + draft.id; }

std::string vlm_text(const VLMGmailDraftList& list) {
  return "VLMGmailDraftList " + std::to_string(list.drafts.size()) + " drafts";
}

namespace vlm_gmail_drafts {

VLMGmailDraft draft_from_json(std::string_view text) { return draft_of(parse_object(text)); }

VLMGmailDraftList draft_list_from_json(std::string_view text) {
  const json root = parse_object(text);
  VLMGmailDraftList list;
  if (auto drafts = root.find("drafts"); drafts != root.end() && drafts->is_array()) {
    // Entries that are not objects are skipped, while an object without an id still counts, with
    // id "".
    for (const json& entry : *drafts)
      if (entry.is_object()) list.drafts.push_back(draft_of(entry));
  }
  if (auto token = root.find("nextPageToken"); token != root.end() && token->is_string())
    list.next_page_token = token->get<std::string>();
  return list;
}

Query create(const VLMGmailRawMessage& message) {
  return Query::with_body("POST", kDrafts, json{{"message", message_body(message)}}.dump());
}

Query update(const std::string& draft_id, const VLMGmailRawMessage& message) {
  // The body carries the id as it is; only the path needs it encoded.
  return Query::with_body("PUT", draft_path(draft_id), json{{"id", draft_id}, {"message", message_body(message)}}.dump());
}

Query get(const std::string& draft_id) { return Query::get(draft_path(draft_id), {{"format", "full"}}); }

Query remove(const std::string& draft_id) {
  // Built as a GET and then changed, so the method and the changes_state flag are both set by
  // hand.
  Query query = Query::get(draft_path(draft_id));
  query.method = "DELETE";
  query.changes_state = true;
  return query;
}

Query find(const std::string& rfc_message_id) { return Query::get(kDrafts, {{"q", "rfc822msgid:" + rfc_message_id}}); }

}  // namespace vlm_gmail_drafts

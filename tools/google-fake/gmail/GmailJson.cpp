/*
 * Converts between mailbox records and Gmail's JSON, in both directions. The message shapes build
 * on each other: message_reference_json gives the ids, message_labels_json adds labels, and
 * message_json adds the content that the format asks for; threads and drafts embed these.
 * Attachment ids carry their message and part ids inside them, so no table of ids is needed. The
 * readers of request bodies throw a 400 ApiError for values of the wrong type.
 */
#include "gmail/GmailJson.h"

#include "core/Encoding.h"

#include <algorithm>

namespace nova::google_fake {

using nlohmann::json;

MessageFormat parse_format(const std::optional<std::string>& value) {
  // Only a missing parameter means "full"; an empty or differently cased value falls through to
  // the error.
  if (!value || *value == "full") return MessageFormat::full;
  if (*value == "minimal") return MessageFormat::minimal;
  if (*value == "raw") return MessageFormat::raw;
  if (*value == "metadata") return MessageFormat::metadata;
  throw bad_request("Invalid value at 'format' (" + *value + ")", "invalid");
}

// Message "m1" and part "2" are joined as "m1/2" and give "ANGjdJbTEvMg". attachment_part reverses
// this, so the prefix and the separator must change in both places together.
std::string attachment_id(const std::string& message_id, const std::string& part_id) {
  return "ANGjdJ" + base64_encode(message_id + "/" + part_id, true, false);
}

std::optional<std::string> attachment_part(const std::string& id, const std::string& message_id) {
  if (id.rfind("ANGjdJ", 0) != 0) return std::nullopt;
  // Skips the six characters of the prefix checked above.
  const auto decoded = base64_decode(id.substr(6));
  if (!decoded) return std::nullopt;
  const auto slash = decoded->find('/');
  // The split is at the first slash, so a message id must not contain one. An id made for another
  // message is refused even if it decodes well.
  if (slash == std::string::npos || decoded->substr(0, slash) != message_id) return std::nullopt;
  return decoded->substr(slash + 1);
}

namespace {

// Keeps the original order and repeated headers; an empty `only` lets all of them through, while a
// filter compares names without case.
json headers_json(const HeaderList& headers, const std::vector<std::string>& only) {
  json list = json::array();
  for (const auto& [name, value] : headers) {
    if (!only.empty() &&
        std::none_of(only.begin(), only.end(), [&](const std::string& w) { return iequals(w, name); })) {
      continue;
    }
    list.push_back({{"name", name}, {"value", value}});
  }
  return list;
}

// Works through the MIME tree by calling itself for each child. The message id is passed down
// because an external part at any depth needs it for its attachment id.
json part_json(const MessagePart& part, const std::string& message_id) {
  json body = {{"size", part.body_size}};
  // External parts send an id in place of their data but still report their size. Inline parts
  // carry their data, and an empty one has just a size of 0.
  if (part.external) {
    body["attachmentId"] = attachment_id(message_id, part.part_id);
  } else if (part.body_size > 0) {
    body["data"] = base64_encode(part.data, true);
  }
  json out = {
      {"partId", part.part_id},
      {"mimeType", part.mime_type},
      {"filename", part.filename},
      {"headers", headers_json(part.headers, {})},
      {"body", body},
  };
  if (!part.parts.empty()) {
    json parts = json::array();
    for (const auto& child : part.parts) parts.push_back(part_json(child, message_id));
    out["parts"] = parts;
  }
  return out;
}

void put_labels(json& out, const StoredMessage& message) {
  if (!message.label_ids.empty()) out["labelIds"] = message.label_ids;  // Gmail leaves out an empty list
}

}  // namespace

json message_reference_json(const StoredMessage& message) {
  return {{"id", message.id}, {"threadId", message.thread_id}};
}

json message_labels_json(const StoredMessage& message) {
  json out = message_reference_json(message);
  put_labels(out, message);
  return out;
}

// Reads the content through message.parsed, which must be set before the call, whatever the
// format.
json message_json(const StoredMessage& message, const FormatRequest& format) {
  json out = message_labels_json(message);
  out["snippet"] = message.parsed->snippet;
  switch (format.format) {
    case MessageFormat::full: out["payload"] = part_json(message.parsed->payload, message.id); break;
    case MessageFormat::metadata:
      // Describes only the top-level part: its filtered headers and MIME type, with a size of 0
      // and no child parts, so no content goes out.
      out["payload"] = {
          {"partId", ""},          {"mimeType", message.parsed->payload.mime_type},
          {"filename", ""},        {"headers", headers_json(message.parsed->payload.headers, format.metadata_headers)},
          {"body", {{"size", 0}}},
      };
      break;
    case MessageFormat::raw: out["raw"] = base64_encode(message.parsed->raw, true); break;
    case MessageFormat::minimal: break;
  }
  // This is the length of the raw message in bytes, not of its longer base64 form.
  out["sizeEstimate"] = message.parsed->raw.size();
  // 64-bit numbers go out as decimal strings, as is usual in Google's JSON, because many JSON
  // readers lose precision above 2^53.
  out["historyId"] = std::to_string(message.history_id);
  out["internalDate"] = std::to_string(message.internal_date_ms);
  return out;
}

json thread_json(const Mailbox& mailbox, const std::string& thread_id, const FormatRequest& format) {
  json messages = json::array();
  // The one format applies to each message of the thread, in the order the mailbox returns them.
  for (const auto* message : mailbox.thread(thread_id)) messages.push_back(message_json(*message, format));
  return {
      {"id", thread_id}, {"historyId", std::to_string(mailbox.thread_history_id(thread_id))}, {"messages", messages}};
}

json label_json(const Label& label, const std::optional<LabelCounts>& counts) {
  json out = {{"id", label.id}, {"name", label.name}};
  if (label.message_list_visibility) out["messageListVisibility"] = *label.message_list_visibility;
  if (label.label_list_visibility) out["labelListVisibility"] = *label.label_list_visibility;
  out["type"] = label.type;
  // Totals appear only when the caller supplies them, so a label can also be written without
  // counting messages.
  if (counts) {
    out["messagesTotal"] = counts->messages_total;
    out["messagesUnread"] = counts->messages_unread;
    out["threadsTotal"] = counts->threads_total;
    out["threadsUnread"] = counts->threads_unread;
  }
  // The colours go out as a pair: if just one is set, the other is sent as an empty string.
  if (label.text_color || label.background_color) {
    out["color"] = {{"textColor", label.text_color.value_or("")},
                    {"backgroundColor", label.background_color.value_or("")}};
  }
  return out;
}

json send_as_json(const SendAs& send_as) {
  json out = {
      {"sendAsEmail", send_as.email},
      {"displayName", send_as.display_name},
      {"replyToAddress", send_as.reply_to},
      {"signature", send_as.signature},
  };
  // isPrimary is left out when false, whereas isDefault is present either way.
  if (send_as.is_primary) out["isPrimary"] = true;
  out["isDefault"] = send_as.is_default;
  // Alias and verification fields apply only to additional addresses; an empty verification status
  // is reported as "accepted".
  if (!send_as.is_primary) {
    out["treatAsAlias"] = send_as.treat_as_alias;
    out["verificationStatus"] = send_as.verification_status.empty() ? "accepted" : send_as.verification_status;
  }
  return out;
}

json draft_json(const Draft& draft, const StoredMessage& message, const std::optional<FormatRequest>& format) {
  return {{"id", draft.id}, {"message", format ? message_json(message, *format) : message_labels_json(message)}};
}

std::vector<std::string> string_list(const json& body, const char* key) {
  std::vector<std::string> values;
  // A missing or null key means an empty list. The contains check must come first, since
  // operator[] on a const json object is undefined for a missing key.
  if (!body.contains(key) || body[key].is_null()) return values;
  if (!body[key].is_array()) throw bad_request(std::string("Invalid value for ") + key, "invalid");
  for (const auto& item : body[key]) {
    // One item that is not a string rejects the whole list, so a change is not applied in part.
    if (!item.is_string()) throw bad_request(std::string("Invalid value for ") + key, "invalid");
    values.push_back(item.get<std::string>());
  }
  return values;
}

LabelChange label_change_from(const json& body) {
  // Without this check an array or a number would look like an object with neither key and pass as
  // an empty change.
  if (!body.is_object()) throw bad_request("Invalid JSON payload received.", "invalid");
  return {string_list(body, "addLabelIds"), string_list(body, "removeLabelIds")};
}

LabelFields label_fields_from(const json& body) {
  if (!body.is_object()) throw bad_request("Invalid JSON payload received.", "invalid");
  // Absent and null both give nullopt, which keeps a field that was not sent distinct from one
  // sent as an empty string.
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (!body.contains(key) || body[key].is_null()) return std::nullopt;
    if (!body[key].is_string()) throw bad_request(std::string("Invalid value for ") + key, "invalid");
    return body[key].get<std::string>();
  };
  LabelFields fields;
  fields.name = text("name");
  fields.message_list_visibility = text("messageListVisibility");
  fields.label_list_visibility = text("labelListVisibility");
  // The allowed values are compared exactly, including case; an absent field skips the check.
  if (fields.message_list_visibility && *fields.message_list_visibility != "show" &&
      *fields.message_list_visibility != "hide") {
    throw bad_request("Invalid messageListVisibility", "invalid");
  }
  if (fields.label_list_visibility && *fields.label_list_visibility != "labelShow" &&
      *fields.label_list_visibility != "labelShowIfUnread" && *fields.label_list_visibility != "labelHide") {
    throw bad_request("Invalid labelListVisibility", "invalid");
  }
  // A colour that is not an object is ignored. Within an object, a missing member becomes an empty
  // string, so fields.color holds both values or is unset.
  if (body.contains("color") && body["color"].is_object()) {
    const auto& color = body["color"];
    fields.color =
        std::make_pair(color.value("textColor", std::string()), color.value("backgroundColor", std::string()));
  }
  return fields;
}

}  // namespace nova::google_fake

/*
 * Converts Gmail labels between JSON text and VLMGmailLabel. Reading goes through from_object for
 * a single label and for each entry of a list; writing goes through put, which leaves out unset
 * fields. The key names in both directions must stay in step, or a field is lost on the way.
 */
#include "Sync/Folders/VLMGmailLabelList.h"

#include "Accounts/Google/VLMJsonField.h"

using nlohmann::json;

namespace vlm_gmail_label {
namespace {

VLMGmailLabel from_object(const json& object) {
  VLMGmailLabel label;
  label.id = vlm_json_field<std::string>(object, "id");
  label.name = vlm_json_field<std::string>(object, "name");
  label.type = vlm_json_field<std::string>(object, "type");
  label.labelListVisibility = vlm_json_field<std::string>(object, "labelListVisibility");
  label.messageListVisibility = vlm_json_field<std::string>(object, "messageListVisibility");
  // A color that is missing, null or not an object leaves label.color unset. An empty object still
  // sets it, with no colors inside, and label_to_json then writes an empty "color" object again.
  if (const auto color = object.find("color"); color != object.end() && color->is_object()) {
    label.color = VLMGmailLabel::Color{vlm_json_field<std::string>(*color, "textColor"),
                                       vlm_json_field<std::string>(*color, "backgroundColor")};
  }
  label.messagesTotal = vlm_json_field<std::int64_t>(object, "messagesTotal");
  label.messagesUnread = vlm_json_field<std::int64_t>(object, "messagesUnread");
  label.threadsTotal = vlm_json_field<std::int64_t>(object, "threadsTotal");
  label.threadsUnread = vlm_json_field<std::int64_t>(object, "threadsUnread");
  return label;
}

template <class T>
void put(json& object, const char* key, const std::optional<T>& value) {
  // Only absence leaves a key out: an empty string or a counter of 0 is written. A null for unset
  // fields would not be the same as no key in a patch body.
  if (value) object[key] = *value;
}

}  // namespace

VLMGmailLabelList list_from_json(const std::string& text) {
  // The list is read from the "labels" key of the answer, each entry through from_object.
  return VLMGmailLabelList{vlm_json_list(vlm_json_parse(text), "labels", from_object)};
}

VLMGmailLabel label_from_json(const std::string& text) { return from_object(vlm_json_parse(text)); }

std::string label_to_json(const VLMGmailLabel& label) {
  // Starts as an object because a default json value is null: a label with nothing set gives {},
  // and one with only the name Work gives {"name":"Work"}.
  json body = json::object();
  put(body, "id", label.id);
  put(body, "name", label.name);
  put(body, "type", label.type);
  put(body, "labelListVisibility", label.labelListVisibility);
  put(body, "messageListVisibility", label.messageListVisibility);
  if (label.color) {
    json color = json::object();
    put(color, "textColor", label.color->textColor);
    put(color, "backgroundColor", label.color->backgroundColor);
    body["color"] = std::move(color);
  }
  put(body, "messagesTotal", label.messagesTotal);
  put(body, "messagesUnread", label.messagesUnread);
  put(body, "threadsTotal", label.threadsTotal);
  put(body, "threadsUnread", label.threadsUnread);
  // Strings must be valid UTF-8, or dump() throws the library's own exception, not a VLMError.
  return body.dump();
}

}  // namespace vlm_gmail_label

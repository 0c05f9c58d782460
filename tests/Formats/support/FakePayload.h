// Message payloads as the loopback Google service serves them (its own Gmail JSON from RFC 822
// bytes), read into the part struct the sync fills.
#pragma once

#include "Formats/Attachments/VLMGmailMessagePart.h"
#include "core/Encoding.h"
#include "gmail/GmailJson.h"
#include "gmail/MessagePayload.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nova::test {

// One message as messages.get (format full) answers it, with what attachments.get would answer.
class ServedMessage {
 public:
  // Throws google_fake::ApiError for bytes that hold no message.
  explicit ServedMessage(std::string raw) {
    stored_.id = "18f0c0ffee000001";
    stored_.thread_id = stored_.id;
    stored_.parsed = std::make_shared<const google_fake::ParsedMessage>(google_fake::parse_message(std::move(raw)));
    json_ = google_fake::message_json(stored_, {});
  }

  const nlohmann::json& payload() const { return json_.at("payload"); }

  // The `data` of attachments.get for the part's attachment id (web-safe base64, padded).
  std::optional<std::string> attachment_data(const nlohmann::json& part) const {
    const google_fake::MessagePart* found = stored_.parsed->find_part(part.value("partId", ""));
    if (!found || !found->external) return std::nullopt;
    return google_fake::base64_encode(found->data, true);
  }
  // The decoded bytes of the part.
  std::string bytes(const nlohmann::json& part) const {
    const google_fake::MessagePart* found = stored_.parsed->find_part(part.value("partId", ""));
    return found ? found->data : std::string();
  }

  // Every part of the payload, the payload first, depth first.
  void for_each_part(const std::function<void(const nlohmann::json&)>& visit) const { walk(payload(), visit); }

 private:
  static void walk(const nlohmann::json& part, const std::function<void(const nlohmann::json&)>& visit) {
    visit(part);
    if (part.contains("parts"))
      for (const auto& child : part["parts"]) walk(child, visit);
  }

  google_fake::StoredMessage stored_;
  nlohmann::json json_;
};

// A MessagePart resource as the part struct.
inline VLMGmailMessagePart part_from_json(const nlohmann::json& json) {
  VLMGmailMessagePart part;
  part.mime_type = json.value("mimeType", "");
  part.filename = json.value("filename", "");
  if (json.contains("headers"))
    for (const auto& header : json["headers"]) part.headers.push_back({header.value("name", ""), header.value("value", "")});
  if (json.contains("body")) {
    const auto& body = json["body"];
    VLMGmailMessagePart::Body out;
    if (body.contains("attachmentId")) out.attachment_id = body["attachmentId"].get<std::string>();
    if (body.contains("size")) out.size = body["size"].get<std::int64_t>();
    if (body.contains("data")) out.data = body["data"].get<std::string>();
    part.body = out;
  }
  if (json.contains("parts"))
    for (const auto& child : json["parts"]) part.parts.push_back(part_from_json(child));
  return part;
}

}  // namespace nova::test

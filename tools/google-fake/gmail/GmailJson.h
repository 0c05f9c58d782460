// Gmail resources in the JSON shapes of the Gmail API's own description: Message (in the four
// formats), Thread, Label, Draft, SendAs, and the attachment ids that point into a message.
#pragma once

#include "gmail/Mailbox.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace nova::google_fake {

enum class MessageFormat { minimal, full, raw, metadata };

// The `format` parameter; "full" when absent, a 400 for anything Gmail does not know.
MessageFormat parse_format(const std::optional<std::string>& value);

struct FormatRequest {
  MessageFormat format = MessageFormat::full;
  std::vector<std::string> metadata_headers;  // for format "metadata"; all headers when empty
};

nlohmann::json message_json(const StoredMessage& message, const FormatRequest& format);
nlohmann::json message_reference_json(const StoredMessage& message);  // id and threadId
nlohmann::json message_labels_json(const StoredMessage& message);     // id, threadId, labelIds
nlohmann::json thread_json(const Mailbox& mailbox, const std::string& thread_id, const FormatRequest& format);
nlohmann::json label_json(const Label& label, const std::optional<LabelCounts>& counts);
nlohmann::json send_as_json(const SendAs& send_as);
nlohmann::json draft_json(const Draft& draft, const StoredMessage& message, const std::optional<FormatRequest>& format);

std::string attachment_id(const std::string& message_id, const std::string& part_id);
// The part id that an attachment id names, when it was made for `message_id`.
std::optional<std::string> attachment_part(const std::string& attachment_id, const std::string& message_id);

// Request bodies.
LabelChange label_change_from(const nlohmann::json& body);
LabelFields label_fields_from(const nlohmann::json& body);
std::vector<std::string> string_list(const nlohmann::json& body, const char* key);

}  // namespace nova::google_fake

// Bodies and attachment records from the parts of a Gmail payload.
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/Google/Base64Url.h"
#include "Sync/Messages/VLMMessageUtility.h"

#include <glib.h>

namespace {

void flatten_into(const VLMGmailMessagePart& part, std::vector<const VLMGmailMessagePart*>& out) {
  out.push_back(&part);
  for (const VLMGmailMessagePart& child : part.parts) flatten_into(child, out);
}

std::string lower_ascii_mime(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool empty_or_absent(const std::optional<std::string>& text) { return !text || text->empty(); }

// The body's web-safe base64 read as UTF-8 text, appended; a body that does not decode or is
// not UTF-8 adds nothing.
void append_body(std::string& to, const std::string& data) {
  const std::optional<std::string> bytes = nova::google::base64url_decode(data);
  if (!bytes || !g_utf8_validate_len(bytes->data(), bytes->size(), nullptr)) return;
  to += *bytes;
}

}  // namespace

namespace VLMMessageUtility {

std::vector<const VLMGmailMessagePart*> flatten_parts(const VLMGmailMessagePart& part) {
  std::vector<const VLMGmailMessagePart*> parts;
  flatten_into(part, parts);
  return parts;
}

bool parse_parts(const VLMMessage& message, const VLMGmailMessage& gmail_message, nova::data::Transaction& transaction) {
  if (!gmail_message.payload) return false;
  std::string text, html;
  std::vector<VLMAttachment> kept;
  for (const VLMGmailMessagePart* part : flatten_parts(*gmail_message.payload)) {
    if (!part->body) continue;
    const VLMGmailMessagePart::Body& body = *part->body;
    if (body.size && *body.size == 0) continue;
    const std::string mime = lower_ascii_mime(part->mime_type);
    const bool inline_body = part->filename.empty() && empty_or_absent(body.attachment_id) && !empty_or_absent(body.data);
    if (inline_body && mime == "text/plain") {
      append_body(text, *body.data);
    } else if (inline_body && mime == "text/html") {
      append_body(html, *body.data);
    } else if (VLMAttachment attachment = VLMAttachmentUtility::attachment_from_part(message, *part, transaction)) {
      kept.push_back(attachment);
    }
  }
  message.set_text(text);
  message.set_html(html);
  for (const VLMAttachment& attachment : kept) {
    if (attachment.external() != 1) {
      message.set_attachmentInternalCount(static_cast<std::int16_t>(message.attachmentInternalCount() + 1));
    } else {
      message.set_attachmentExternalCount(static_cast<std::int16_t>(message.attachmentExternalCount() + 1));
    }
    message.set_attachmentCount(static_cast<std::int16_t>(message.attachmentCount() + 1));
    message.add_to_attachments(attachment);
  }
  return true;
}

}  // namespace VLMMessageUtility

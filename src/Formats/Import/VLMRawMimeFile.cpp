// MIME message files read into raw messages.
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Formats/Import/VLMImportSettings.h"
#include "Formats/Import/VLMRawFileErrors.h"
#include "Formats/Import/VLMRawMessageUtility.h"
#include "Formats/Text/VLMMailText.h"
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlText.h"
#include "Platform/Mail/MimeMessage.h"

using nova::mail::MimeAddressField;
using nova::mail::MimeMessage;
using nova::mail::MimePart;

namespace {

bool non_empty(const std::optional<std::string>& text) { return text && !text->empty(); }

std::string lower_type(const MimePart& part) { return vlm_lower_case(part.mime_type().value_or("")); }

// The file name of a leaf: the one GMime reads (the disposition's filename, else the type's
// name), else the name of a Content-Type that GMime could not read ("application-x-gzip;
// name=logs.gz", which it takes for application/octet-stream without parameters).
std::string file_name_of(const MimePart& part) {
  if (part.is_multipart() || part.is_message()) return "";
  if (auto name = part.filename(); non_empty(name)) return *name;
  return part.declared_type_parameter("name").value_or("");
}

// A reference to content kept elsewhere (RFC 2046): its body is only the header of that content,
// so it is neither body nor file.
bool is_external_body(const MimePart& part) { return lower_type(part) == "message/external-body"; }

std::vector<VLMRawAddress> raw_addresses(const MimeMessage& message, MimeAddressField field) {
  std::vector<VLMRawAddress> out;
  for (const auto& address : message.addresses(field)) out.push_back(VLMRawMessageUtility::raw_address(address));
  return out;
}

// The body parts of the message in document order: leaves that are no attachment (no
// "attachment" disposition and no file name); attached messages are not entered.
void body_leaves(const MimePart& part, std::vector<MimePart>& out) {
  if (part.is_multipart()) {
    for (const MimePart& sub : part.sub_parts()) body_leaves(sub, out);
    return;
  }
  if (part.is_message() || part.is_attachment() || !file_name_of(part).empty()) return;
  out.push_back(part);
}

// The plain text: every text/plain body part joined in order, else the text of the first
// text/html body part. The HTML: that text/html part.
void read_bodies(const MimeMessage& message, VLMRawMessage& raw) {
  const std::optional<MimePart> main = message.body();
  if (!main) return;
  std::vector<MimePart> leaves;
  body_leaves(*main, leaves);
  std::string plain;
  bool has_plain = false;
  for (const MimePart& leaf : leaves) {
    const std::string type = vlm_lower_case(leaf.mime_type().value_or(""));
    if (type == "text/plain") {
      if (const auto text = leaf.text()) {
        plain += *text;
        has_plain = true;
      }
    } else if (type == "text/html" && raw.html.empty()) {
      raw.html = leaf.text().value_or("");
    }
  }
  if (has_plain) {
    raw.text = plain;
  } else if (!raw.html.empty()) {
    // Mail is parsed with the viewer's nesting bound; the text of mail nested deeper is read
    // from its markup.
    try {
      const auto document = nova::html::Document::parse(raw.html, VLMConfig::shared().html_max_nesting);
      raw.text = nova::html::text_of(document.root());
    } catch (const nova::html::HtmlError& error) {
      log_warn(std::string("html text ") + error.what());
      if (error.kind() == nova::html::HtmlError::Kind::too_deep) raw.text = nova::html::text_of_markup(raw.html);
    } catch (const std::exception& error) {
      log_warn(std::string("html text ") + error.what());
    }
  }
}

}  // namespace

std::string VLMRawMessageUtility::placeholder_mail() { return VLMImportSettings::shared().placeholder_mail; }

VLMRawAddress VLMRawMessageUtility::raw_address(const nova::mail::MimeAddress& address) {
  if (address.mailbox.empty()) throw VLMError(data_error::invalid_email);
  return VLMRawAddress{address.mailbox, address.display_name};
}

VLMRawMessage VLMRawMessageUtility::parse_mime_file(const std::filesystem::path& path) {
  const std::string bytes = vlm_import_read_file(path);
  const std::optional<MimeMessage> message = MimeMessage::parse(bytes);
  if (!message) throw VLMError(attachment_error::parse_mco_message);

  VLMRawMessage raw;
  raw.subject = message->subject().value_or("");
  if (const auto received = message->received_date()) {
    raw.date = *received;
  } else if (const auto date = message->date()) {
    raw.date = *date;
  }
  const auto from = message->addresses(MimeAddressField::from);
  raw.from = from.empty() ? VLMRawAddress{placeholder_mail(), ""} : raw_address(from.front());
  raw.to = raw_addresses(*message, MimeAddressField::to);
  raw.cc = raw_addresses(*message, MimeAddressField::cc);
  raw.bcc = raw_addresses(*message, MimeAddressField::bcc);
  raw.reply_to = raw_addresses(*message, MimeAddressField::reply_to);
  read_bodies(*message, raw);

  if (const std::optional<MimePart> main = message->body()) {
    try {
      for (const VLMRawMimePart& part : attachment_parts(*main)) raw.attachments.push_back(attachment_raw(part));
    } catch (...) {
      remove_temp_folders(raw);
      throw;
    }
  }
  return raw;
}

std::vector<VLMRawMimePart> VLMRawMessageUtility::attachment_parts(const MimePart& part) {
  if (part.mime_type().value_or("") == "text/calendar") return {VLMRawMimePart{part, part.is_inline()}};
  std::vector<VLMRawMimePart> parts;
  // A part with a file name is shown apart, whatever its disposition says.
  if (!file_name_of(part).empty() && !is_external_body(part)) parts.push_back(VLMRawMimePart{part, false});

  // Leaves in document order: containers are replaced by their parts.
  std::vector<MimePart> leaves;
  std::vector<std::vector<MimePart>> stack{part.is_multipart() ? part.sub_parts() : std::vector<MimePart>{}};
  std::vector<std::size_t> positions{0};
  while (!stack.empty()) {
    if (positions.back() == stack.back().size()) {
      stack.pop_back();
      positions.pop_back();
      continue;
    }
    const MimePart current = stack.back()[positions.back()++];
    if (current.is_multipart()) {
      stack.push_back(current.sub_parts());
      positions.push_back(0);
    } else {
      leaves.push_back(current);
    }
  }
  bool html_body_found = false;
  for (const MimePart& leaf : leaves) {
    if (leaf.is_message()) {
      if (const auto main = leaf.message_body()) {
        for (auto& nested : attachment_parts(*main)) parts.push_back(std::move(nested));
      }
      continue;
    }
    if (is_external_body(leaf)) continue;
    const std::string type = lower_type(leaf);
    const bool named = !file_name_of(leaf).empty();
    // The leaves the body is read from (every plain text one and the first HTML one, see
    // read_bodies): marked inline, they are shown as the body, not beside it as well.
    const bool body =
        !named && !leaf.is_attachment() && (type == "text/plain" || (type == "text/html" && !html_body_found));
    if (body && type == "text/html") html_body_found = true;
    if (body && leaf.is_inline()) continue;
    // An invitation's calendar usually comes as one more alternative of the body, without a
    // disposition.
    if (named || leaf.is_attachment() || non_empty(leaf.content_id()) || leaf.is_inline() || type == "text/calendar")
      parts.push_back(VLMRawMimePart{leaf, leaf.is_inline()});
  }
  return parts;
}

VLMRawAttachment VLMRawMessageUtility::attachment_raw(const VLMRawMimePart& raw_part) {
  const MimePart& part = raw_part.part;
  if (part.is_multipart() || part.is_message()) {
    log_error("attachment_raw: the part is not an attachment part");
    throw VLMError(attachment_error::invalid_mco_attachment);
  }
  if (!part.has_content()) {
    log_error("attachment_raw: the attachment part has no data");
    throw VLMError(attachment_error::invalid_mco_attachment_data);
  }
  const std::string cid = part.content_id().value_or("");
  const std::string file_name = file_name_of(part);
  const std::string lname = vlm_lower_case(file_name);
  const std::string mime = vlm_lower_case(part.mime_type().value_or(""));
  const auto contains = [](const std::string& text, const char* piece) { return text.find(piece) != std::string::npos; };

  const bool image_cid = !cid.empty() && mime.rfind("image", 0) == 0;
  const bool cid_only = !cid.empty() && file_name.empty();
  const bool pdf = contains(mime, "pdf") || contains(lname, ".pdf");
  const bool audio = contains(mime, "audio") || contains(lname, ".mp3");
  const bool calendar = contains(mime, "calendar") || contains(lname, ".vcs") || contains(lname, ".ics");
  const bool internal = !pdf && !audio && !calendar && (raw_part.is_inline || image_cid || cid_only);

  std::string name = file_name;
  if (!internal) {
    if (name.empty()) name = cid;
    if (name.empty() && calendar) name = "calendar.vcs";
    if (name.empty() && pdf) name = "Unknown.pdf";
  }
  if (name.empty()) name = "Unknown";

  VLMRawAttachment raw = write_raw_attachment(name, part.content(), internal);
  raw.content_id = cid;
  return raw;
}

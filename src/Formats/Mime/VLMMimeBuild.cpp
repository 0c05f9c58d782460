// The bytes of a draft: its header fields, bodies and parts through the MIME builder.
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Core/Utilities/VLMMessageIdUtility.h"
#include "Formats/Mime/VLMMimeUtility.h"
#include "Formats/Text/VLMMailText.h"
#include "Platform/Html/HtmlError.h"
#include "Store/Files/VLMPathUtility.h"

namespace {

std::string mime_error_text(const std::exception& error) {
  if (const auto* vlm = dynamic_cast<const VLMError*>(&error)) return vlm->text();
  return error.what();
}

bool has_mime_text(const std::optional<std::string>& text) { return text && !text->empty(); }

// A Message-ID as the builder takes it: without angle brackets.
std::string bare_message_id(std::string_view id) { return vlm_blank_control_characters(vlm_remove_all(id, "<>")); }

std::vector<std::string> message_ids(const std::vector<VLMMessageId>& records) {
  std::vector<std::string> ids;
  for (const VLMMessageId& record : records)
    if (const std::optional<std::string> id = record.messageId()) ids.push_back(bare_message_id(*id));
  return ids;
}

std::string description(const VLMEntityHandle& entity) {
  return entity.object().entity().name() + " " + VLMBase(entity.object()).zguid();
}

// A part that cannot go into the message fails the build: the message never goes out without
// it. The text names the attachment, so that whoever reads it knows which one.
VLMError unreadable_attachment(const VLMAttachment& attachment) {
  const std::string name = attachment.name().value_or(attachment.zguid());
  return VLMError::foreign(std::string(VLMMimeUtility::attachment_error_domain), 1,
                           vlm_localized("This attachment cannot be read:") + std::string(" ") + name);
}

VLMError html_error(const nova::html::HtmlError& error) {
  return VLMError::foreign("html", static_cast<int>(error.kind()), error.what());
}

// The draft's attachment records, then its signature's pictures.
std::vector<VLMAttachment> candidates_of(const VLMLocalMessage& draft) {
  std::vector<VLMAttachment> candidates = draft.attachments();
  if (const VLMSignature signature = draft.signature())
    for (const VLMSignatureAttachment& picture : signature.signature_attachments()) candidates.push_back(picture);
  return candidates;
}

}  // namespace

const std::set<std::string>& VLMMimeUtility::forbidden_extensions() {
  static const std::set<std::string> extensions = {
      "ade", "adp", "bat", "chm", "cmd", "com", "cpl", "exe", "hta", "ins", "isp", "jse", "lib", "mde", "msc",
      "msp", "mst", "pif", "scr", "sct", "shb", "sys", "vb",  "vbe", "vbs", "vxd", "wsc", "wsf", "wsh"};
  return extensions;
}

std::vector<VLMAddress> VLMMimeUtility::draft_addresses(const VLMMessage& message, recipient_type type) {
  switch (type) {
    case recipient_type::to: return message.to();
    case recipient_type::cc: return message.cc();
    case recipient_type::bcc: return message.bcc();
    case recipient_type::replyto: return message.replyTo();
    case recipient_type::from:
    case recipient_type::subject:
    case recipient_type::date: break;
  }
  return {};
}

std::optional<nova::mail::MimeAddress> VLMMimeUtility::builder_address(const VLMAddress& address) {
  const std::optional<std::string> mail = address.mail();
  if (!has_mime_text(mail)) {
    log_warn("builder_address address without mail " + description(address));
    return std::nullopt;
  }
  return nova::mail::MimeAddress{vlm_blank_control_characters(address.fullName().value_or("")),
                                 vlm_blank_control_characters(*mail)};
}

std::vector<nova::mail::MimeAddress> VLMMimeUtility::builder_addresses(const VLMMessage& message, recipient_type type) {
  std::vector<nova::mail::MimeAddress> addresses;
  for (const VLMAddress& address : draft_addresses(message, type))
    if (std::optional<nova::mail::MimeAddress> converted = builder_address(address))
      addresses.push_back(std::move(*converted));
  return addresses;
}

std::optional<VLMMimeAttachment> VLMMimeUtility::make_mime_attachment(const VLMAttachment& attachment) {
  std::filesystem::path path;
  try {
    path = VLMPathUtility::get_attachment_path(attachment);
  } catch (const std::exception& error) {
    log_error("make_mime_attachment no path " + mime_error_text(error));
    throw unreadable_attachment(attachment);
  }
  std::string read_error;
  std::optional<nova::mail::MimeFilePart> part = nova::mail::MimeFilePart::from_file(path, &read_error);
  if (!part) {
    log_error("make_mime_attachment cannot read file " + read_error);
    throw unreadable_attachment(attachment);
  }
  if (attachment.external() == 0) {
    part->set_inline(true);
    part->set_content_id(vlm_blank_control_characters(attachment.contentId().value_or("")));
    const std::string& file_name = part->file_name();
    if (!file_name.empty() && forbidden_extensions().contains(vlm_lower_case(vlm_path_extension(file_name)))) {
      log_warn("forbidden attachment " + file_name);
      return std::nullopt;
    }
  }
  try {
    return VLMMimeAttachment(attachment, std::move(part));
  } catch (const std::exception& error) {
    log_error("make_mime_attachment " + mime_error_text(error));
    throw unreadable_attachment(attachment);
  }
}

VLMMimeData VLMMimeUtility::build_mime_data(const VLMLocalMessage& draft, std::int16_t include_attachments) {
  nova::mail::MimeBuilder builder;

  const VLMAccount sender = draft.sender();
  if (!sender) throw VLMError(data_error::missing_account);
  const std::optional<std::string> mail = sender.mail();
  if (!has_mime_text(mail)) throw VLMError(data_error::missing_email);

  if (const std::optional<std::string> subject = draft.subject()) builder.set_subject(vlm_blank_control_characters(*subject));

  // A generated id serves this build only: the draft keeps having none.
  std::optional<std::string> message_id;
  if (const VLMMessageId record = draft.messageId()) message_id = record.messageId();
  builder.set_message_id(
      bare_message_id(has_mime_text(message_id) ? *message_id : VLMMessageIdUtility::generateMessageId(*mail)));
  builder.set_in_reply_to(message_ids(draft.inReplyTo()));
  builder.set_references(message_ids(draft.references()));
  if (const std::optional<nova::data::Date> date = draft.date()) builder.set_date(*date);

  builder.set_from({vlm_blank_control_characters(sender.name().value_or("")), vlm_blank_control_characters(*mail)});
  builder.set_to(builder_addresses(draft, recipient_type::to));
  builder.set_cc(builder_addresses(draft, recipient_type::cc));
  builder.set_bcc(builder_addresses(draft, recipient_type::bcc));
  builder.set_reply_to(builder_addresses(draft, recipient_type::replyto));

  std::vector<VLMMimeAttachment> inline_parts;
  if (include_attachments > 0) {
    std::vector<nova::mail::MimeFilePart> related;
    for (const VLMAttachment& candidate : candidates_of(draft)) {
      if (candidate.external() != 0 || !has_mime_text(candidate.contentId())) continue;
      if (std::optional<VLMMimeAttachment> part = make_mime_attachment(candidate)) {
        related.push_back(*part->builder_attach);
        inline_parts.push_back(std::move(*part));
      }
    }
    builder.set_related_attachments(std::move(related));

    std::vector<nova::mail::MimeFilePart> attached;
    for (const VLMAttachment& attachment : draft.attachments()) {
      if (attachment.external() != 1) continue;
      if (std::optional<VLMMimeAttachment> part = make_mime_attachment(attachment))
        attached.push_back(*part->builder_attach);
    }
    builder.set_attachments(std::move(attached));
  }

  if (const std::optional<std::string> text = draft.text(); has_mime_text(text)) builder.set_text_body(*text);
  if (const std::optional<std::string> html = draft.html()) {
    builder.set_html_body(*html);
    std::optional<nova::html::Document> document;
    try {
      document.emplace(nova::html::Document::parse(*html));
    } catch (const nova::html::HtmlError& error) {
      throw html_error(error);
    }
    if (builder.text_body().empty()) builder.set_text_body(document->text());
    builder.set_html_body(link_attachments_to_html(*document, inline_parts));
  }
  return VLMMimeData{builder.data()};
}

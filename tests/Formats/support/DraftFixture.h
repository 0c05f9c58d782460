// Local drafts in a fresh store, with their sender, recipients, Message-ID records and
// attachment records whose files are written where the records' paths lead; and the bytes of a
// draft parsed back with GMime.
#pragma once

#include "Formats/Mime/VLMMimeUtility.h"
#include "Formats/support/FormatsFixture.h"
#include "Platform/Mail/MimeMessage.h"
#include "Store/Files/VLMPathUtility.h"
#include "support/TestFolders.h"

#include <glib.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class VLMDraftFixture : public VLMFormatsFixture {
 protected:
  // A PNG signature and header: enough for a picture's type to be recognised.
  static inline const std::string png_bytes{"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16};
  static inline const std::string pdf_bytes{"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"};

  // A draft of the sender "Ann Sender <ann@x.org>".
  VLMLocalMessage make_draft(nova::data::Transaction& t) {
    VLMAccount sender = VLMAccount::create(t);
    sender.set_mail(std::string("ann@x.org"));
    sender.set_name(std::string("Ann Sender"));
    VLMLocalMessage draft = VLMLocalMessage::create(t);
    draft.set_account(sender);
    draft.set_sender(sender);
    draft.set_local_draft(1);
    return draft;
  }

  VLMAddress address(nova::data::Transaction& t, std::optional<std::string> name, std::optional<std::string> mail) {
    VLMAddress address = VLMAddress::create(t);
    if (name) address.set_fullName(*name);
    if (mail) address.set_mail(*mail);
    return address;
  }

  VLMMessageId message_id(nova::data::Transaction& t, std::optional<std::string> text) {
    VLMMessageId record = VLMMessageId::create(t);
    if (text) record.set_messageId(*text);
    return record;
  }

  // An attachment record of the message; its file is written unless `content` is nothing.
  VLMAttachment attachment(nova::data::Transaction& t, const VLMMessage& message, const std::string& name,
                           std::int16_t external, std::optional<std::string> content_id,
                           std::optional<std::string> content) {
    VLMAttachment record = VLMLocalAttachment::create(t);
    record.set_message(message);
    fill(record, name, external, std::move(content_id), std::move(content));
    return record;
  }

  // A picture of the signature (made for the draft when it has none).
  VLMAttachment signature_picture(nova::data::Transaction& t, const VLMLocalMessage& draft, const std::string& name,
                                  std::int16_t external, const std::string& content_id) {
    VLMSignature signature = draft.signature();
    if (!signature) {
      signature = VLMSignature::create(t);
      signature.set_account(draft.sender());
      draft.set_signature(signature);
      VLMPathUtility::create_signature_path(signature);
    }
    VLMSignatureAttachment record = VLMSignatureAttachment::create(t);
    record.set_signature(signature);
    record.set_is_signature(1);
    fill(record, name, external, content_id, png_bytes);
    return record;
  }

  VLMMimeData build(const VLMLocalMessage& draft, std::int16_t include_attachments = 1) {
    return VLMMimeUtility::build_mime_data(draft, include_attachments);
  }

  static nova::mail::MimeMessage parsed(const VLMMimeData& data) {
    std::optional<nova::mail::MimeMessage> message = nova::mail::MimeMessage::parse(data.bytes);
    if (!message) throw std::runtime_error("GMime cannot read the built bytes");
    return *message;
  }

  // The header section of the bytes, one entry per line (folded lines apart).
  static std::vector<std::string> header_lines(const VLMMimeData& data) {
    std::vector<std::string> lines;
    const std::string header = data.bytes.substr(0, data.bytes.find("\r\n\r\n"));
    std::size_t start = 0;
    while (start <= header.size()) {
      const std::size_t end = std::min(header.find("\r\n", start), header.size());
      lines.push_back(header.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  // The number of header fields of that name (compared without case).
  static std::size_t fields_named(const VLMMimeData& data, const std::string& name) {
    std::size_t count = 0;
    for (const std::string& line : header_lines(data))
      if (line.size() > name.size() && line[name.size()] == ':' &&
          g_ascii_strncasecmp(line.c_str(), name.c_str(), name.size()) == 0)
        ++count;
    return count;
  }

 private:
  void fill(const VLMAttachment& record, const std::string& name, std::int16_t external,
            std::optional<std::string> content_id, std::optional<std::string> content) {
    record.set_name(name);
    record.set_external(external);
    if (content_id) record.set_contentId(*content_id);
    if (content) nova::test::write_file(VLMPathUtility::get_attachment_path(record), *content);
  }
};

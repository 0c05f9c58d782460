// Builds an outgoing message with GMime 3: header fields, a plain-text and an HTML body, parts
// that belong to the HTML body (inline pictures) and attached files. The bytes are
//   multipart/mixed (when there are attached files), holding first
//     multipart/alternative (when there are both bodies): text/plain, then
//       multipart/related (when there are inline parts): text/html, then the inline parts
//   and then the attached files in order.
// A body or container with a single member is that member alone. Header texts are written as
// given (non-ASCII as encoded words, file names by RFC 2231), so callers remove line breaks
// from texts that came from outside. Lines end in CRLF.
#pragma once

#include "Platform/Mail/MimeFilePart.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace nova::mail {

struct MimeAddress {
  std::string display_name;  // empty: the bare mailbox
  std::string mailbox;
};

class MimeBuilder {
 public:
  void set_subject(std::string subject) { subject_ = std::move(subject); }
  // Message-IDs without angle brackets; the header writes each between them.
  void set_message_id(std::string id) { message_id_ = std::move(id); }
  void set_in_reply_to(std::vector<std::string> ids) { in_reply_to_ = std::move(ids); }
  void set_references(std::vector<std::string> ids) { references_ = std::move(ids); }
  // Without a date the message is dated when it is built.
  void set_date(std::chrono::system_clock::time_point date) { date_ = date; }

  void set_from(MimeAddress from) { from_ = std::move(from); }
  void set_to(std::vector<MimeAddress> to) { to_ = std::move(to); }
  void set_cc(std::vector<MimeAddress> cc) { cc_ = std::move(cc); }
  void set_bcc(std::vector<MimeAddress> bcc) { bcc_ = std::move(bcc); }
  void set_reply_to(std::vector<MimeAddress> reply_to) { reply_to_ = std::move(reply_to); }

  // An empty text body counts as none.
  void set_text_body(std::string text) { text_body_ = std::move(text); }
  const std::string& text_body() const { return text_body_; }
  void set_html_body(std::string html) { html_body_ = std::move(html); }
  const std::optional<std::string>& html_body() const { return html_body_; }

  // Parts of the HTML body, each written inline with its Content-ID.
  void set_related_attachments(std::vector<MimeFilePart> parts) { related_ = std::move(parts); }
  // Attached files, each written as an attachment with its file name.
  void set_attachments(std::vector<MimeFilePart> parts) { attachments_ = std::move(parts); }

  // The RFC 822 bytes of the message.
  std::string data() const;

 private:
  std::optional<std::string> subject_;
  std::optional<std::string> message_id_;
  std::vector<std::string> in_reply_to_;
  std::vector<std::string> references_;
  std::optional<std::chrono::system_clock::time_point> date_;
  std::optional<MimeAddress> from_;
  std::vector<MimeAddress> to_, cc_, bcc_, reply_to_;
  std::string text_body_;
  std::optional<std::string> html_body_;
  std::vector<MimeFilePart> related_;
  std::vector<MimeFilePart> attachments_;
};

}  // namespace nova::mail

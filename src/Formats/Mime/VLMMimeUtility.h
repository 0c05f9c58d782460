// Outgoing mail: a local draft becomes the RFC 822 bytes uploaded to Gmail, and those bytes the
// Gmail API message of the drafts calls. The draft's pasted pictures become inline parts that
// its HTML links by "cid:" and its files become attachments.
//
// The functions that take entities run inside the caller's store transaction and read the
// attachment files on the caller's thread. Header texts (subject, names, mails, Message-IDs)
// have their control characters blanked, so that a subject taken from incoming mail cannot add
// header lines.
#pragma once

#include "Formats/Addresses/VLMRecipientType.h"
#include "Formats/Mime/VLMGmailRawMessage.h"
#include "Formats/Mime/VLMMimeAttachment.h"
#include "Formats/Mime/VLMMimeData.h"
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Mail/MimeBuilder.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class VLMMimeUtility {
 public:
  VLMMimeUtility() = delete;

  // What editor pages put in front of a picture's file name in an img src.
  static constexpr std::string_view asset_prefix = "VUDO_ASSET_KEY/";
  // The domain of the error of a part that cannot be read.
  static constexpr std::string_view attachment_error_domain = "attachment";

  // The bytes of the draft: From (the sender), To, Cc, Bcc (written into the bytes), Reply-To,
  // Subject, Date, Message-ID (the draft's own, else a new one for this build only), In-Reply-To
  // and References; the text and HTML bodies; with `include_attachments` above 0 the inline
  // pictures (records with `external` 0 and a content id, the signature's after the draft's)
  // and the attached files (the draft's records with `external` 1). The HTML body sent is the
  // parser's serialisation of the draft's HTML with its pictures linked; a draft without text
  // gets the HTML's text. An inline picture of a forbidden extension is logged and left out.
  // Throws data_error.missing_account (no sender), data_error.missing_email (sender without
  // mail), the error of make_mime_attachment for a part whose file cannot be read, and the HTML
  // parser's error (a foreign VLMError of the domain "html") for HTML that is not UTF-8.
  static VLMMimeData build_mime_data(const VLMLocalMessage& draft, std::int16_t include_attachments);

  // The Gmail API message of the bytes: `raw` (unset for no bytes) and, for a reply or a
  // reply-all, the `threadId` of the draft's thread.
  static VLMGmailRawMessage gmail_raw_message(const VLMLocalMessageShadow& draft, const VLMMimeData& data);

  // The message's address records of one recipient kind (to, cc, bcc, replyto); an empty list
  // for the other kinds.
  static std::vector<VLMAddress> draft_addresses(const VLMMessage& message, recipient_type type);
  // Those records as builder addresses, the ones without mail left out.
  static std::vector<nova::mail::MimeAddress> builder_addresses(const VLMMessage& message, recipient_type type);
  // The record's full name (empty when none) and mail; nothing, with a warning naming the
  // record, when it has no mail.
  static std::optional<nova::mail::MimeAddress> builder_address(const VLMAddress& address);

  // The part of one record, inline exactly when its `external` is 0; nothing (logged) when it is
  // inline with a forbidden extension. Throws a foreign VLMError of `attachment_error_domain`
  // whose text names the attachment (the cause logged) when its path cannot be made or its file
  // cannot be read.
  static std::optional<VLMMimeAttachment> make_mime_attachment(const VLMAttachment& attachment);
  // The lower-case extensions an inline part may not have ("exe", "bat" …, 29 in all).
  static const std::set<std::string>& forbidden_extensions();

  // Points every img that names a record's file (by its name or whole path, behind the asset
  // prefix or not, compared exactly) at "cid:" and the record's content id: the first such img
  // in document order, one img per record. A record without content id, name or path is skipped
  // with a warning. Changes the document and gives it back serialised.
  static std::string link_attachments_to_html(nova::html::Document& document,
                                              const std::vector<VLMMimeAttachment>& attachments);
  // True when an img of the document names the file: its src (behind the asset prefix or not)
  // is the path's last component or the whole path.
  static bool find_attachment(nova::html::Document& document, std::string_view path);
  // The first element whose src, without the prefix when it begins with it, equals either name.
  static nova::html::Node* find_img_element(const std::vector<nova::html::Node*>& elements, std::string_view prefix,
                                            std::string_view first_name, std::string_view second_name);
};

/*
 * Assembles a message as a tree of GMime objects and writes it out as bytes. data() fills in the
 * header fields, then builds the body from the inside out: the HTML with its related parts, the
 * alternative with the plain text, and last the mixed container with the attached files. The
 * helpers return shared pointers that release their GMime reference when they go, while each
 * container keeps its own reference to what was added. The builder is left unchanged, so data()
 * can be called again.
 */
#include "Platform/Mail/MimeBuilder.h"

#include "Platform/Mail/detail/GMimeSupport.h"

namespace nova::mail {

namespace {

using detail::adopt_gobject;

template <class T>
using Owned = std::shared_ptr<T>;

// The memory stream copies the bytes and the wrapper keeps its own reference to the stream, so
// neither the string nor the local pointer has to outlive the call. The default encoding marks the
// bytes as not yet encoded.
Owned<GMimeDataWrapper> content_of(const std::string& bytes) {
  auto stream = adopt_gobject(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  return adopt_gobject(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
}

// A UTF-8 text body, in the transfer encoding that keeps it 7-bit.
Owned<GMimeObject> text_part(const char* subtype, const std::string& text) {
  auto part = adopt_gobject(GMIME_PART(g_mime_text_part_new_with_subtype(subtype)));
  g_mime_part_set_content(part.get(), content_of(text).get());
  g_mime_object_set_content_type_parameter(GMIME_OBJECT(part.get()), "charset", "utf-8");
  // The content must be set before this call, since the best encoding is found by scanning it.
  g_mime_part_set_content_encoding(part.get(),
                                   g_mime_part_get_best_content_encoding(part.get(), GMIME_ENCODING_CONSTRAINT_7BIT));
  // The result shares ownership with `part` but points to it as the base type, so the object is
  // released once, by the original deleter.
  return std::shared_ptr<GMimeObject>(part, GMIME_OBJECT(part.get()));
}

Owned<GMimeObject> file_part(const MimeFilePart& file) {
  const std::string& mime_type = file.mime_type();
  // "image/png" splits into "image" and "png". Without a slash the whole text becomes the type, so
  // "application" gives application/octet-stream.
  const auto slash = mime_type.find('/');
  const std::string type = mime_type.substr(0, slash);
  const std::string subtype = slash == std::string::npos ? "octet-stream" : mime_type.substr(slash + 1);
  auto part = adopt_gobject(g_mime_part_new_with_type(type.c_str(), subtype.c_str()));
  GMimeObject* object = GMIME_OBJECT(part.get());
  // The disposition follows the file's own is_inline(), not the list the file was put in. A
  // Content-ID is written only for an inline file that has one.
  g_mime_object_set_disposition(object, file.is_inline() ? GMIME_DISPOSITION_INLINE : GMIME_DISPOSITION_ATTACHMENT);
  if (!file.file_name().empty()) g_mime_part_set_filename(part.get(), file.file_name().c_str());
  if (file.is_inline() && !file.content_id().empty()) g_mime_object_set_content_id(object, file.content_id().c_str());
  g_mime_part_set_content(part.get(), content_of(file.data()).get());
  // Base64 carries arbitrary bytes through 7-bit transport, whatever the file's type.
  g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
  return std::shared_ptr<GMimeObject>(part, object);
}

// A container of the subtype holding the parts in order.
Owned<GMimeObject> multipart(const char* subtype, const std::vector<Owned<GMimeObject>>& parts) {
  auto container = adopt_gobject(g_mime_multipart_new_with_subtype(subtype));
  for (const auto& part : parts) g_mime_multipart_add(container.get(), part.get());
  return std::shared_ptr<GMimeObject>(container, GMIME_OBJECT(container.get()));
}

void add_mailboxes(GMimeMessage* message, GMimeAddressType type, const std::vector<MimeAddress>& addresses) {
  for (const MimeAddress& address : addresses)
    g_mime_message_add_mailbox(message, type, address.display_name.c_str(), address.mailbox.c_str());
}

// Builds a header value such as "<a> <b>" from the ids a and b; the brackets are added here, so
// ids that already had them would get them twice.
std::string id_list(const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) text += (text.empty() ? "<" : " <") + id + ">";
  return text;
}

}  // namespace

std::string MimeBuilder::data() const {
  // Must come before the first GMime call, as the library has to be initialized.
  detail::ensure_gmime();
  auto message = adopt_gobject(g_mime_message_new(FALSE));
  GMimeObject* header_owner = GMIME_OBJECT(message.get());

  if (from_) add_mailboxes(message.get(), GMIME_ADDRESS_TYPE_FROM, {*from_});
  add_mailboxes(message.get(), GMIME_ADDRESS_TYPE_TO, to_);
  add_mailboxes(message.get(), GMIME_ADDRESS_TYPE_CC, cc_);
  add_mailboxes(message.get(), GMIME_ADDRESS_TYPE_BCC, bcc_);
  add_mailboxes(message.get(), GMIME_ADDRESS_TYPE_REPLY_TO, reply_to_);
  if (subject_) g_mime_message_set_subject(message.get(), subject_->c_str(), "utf-8");
  const auto date = date_.value_or(std::chrono::system_clock::now());
  // The date is cut to whole seconds and written with the local time zone's offset. GLib returns
  // null for a time it cannot represent, and then no date is set.
  auto date_time = std::shared_ptr<GDateTime>(
      g_date_time_new_from_unix_local(std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count()),
      g_date_time_unref);
  if (date_time) g_mime_message_set_date(message.get(), date_time.get());
  if (message_id_) g_mime_message_set_message_id(message.get(), message_id_->c_str());
  if (!in_reply_to_.empty()) g_mime_object_set_header(header_owner, "In-Reply-To", id_list(in_reply_to_).c_str(), nullptr);
  if (!references_.empty()) g_mime_object_set_header(header_owner, "References", id_list(references_).c_str(), nullptr);

  Owned<GMimeObject> html;
  // Presence is what counts here: an HTML body set to an empty string still makes a part, unlike
  // an empty text body.
  if (html_body_) {
    html = text_part("html", *html_body_);
    if (!related_.empty()) {
      // The HTML goes first because multipart/related takes its first part as the root by default;
      // the type parameter below names that root's type.
      std::vector<Owned<GMimeObject>> parts{html};
      for (const MimeFilePart& file : related_) parts.push_back(file_part(file));
      html = multipart("related", parts);
      g_mime_object_set_content_type_parameter(html.get(), "type", "text/html");
    }
  }
  Owned<GMimeObject> body;
  if (!text_body_.empty() && html) {
    // Plain text precedes HTML because readers of multipart/alternative prefer the last version
    // they can show.
    body = multipart("alternative", {text_part("plain", text_body_), html});
  } else if (html) {
    // With neither body nor attachments, the next branch still makes an empty text part, so the
    // message has content. With attachments alone, body stays null and the mixed container holds
    // just the files.
    body = html;
  } else if (!text_body_.empty() || attachments_.empty()) {
    body = text_part("plain", text_body_);
  }
  if (!attachments_.empty()) {
    std::vector<Owned<GMimeObject>> parts;
    if (body) parts.push_back(body);
    for (const MimeFilePart& file : attachments_) parts.push_back(file_part(file));
    body = multipart("mixed", parts);
  }
  g_mime_message_set_mime_part(message.get(), body.get());

  // Cloning null copies the default options, so the CRLF setting applies to this message only.
  auto options = std::shared_ptr<GMimeFormatOptions>(g_mime_format_options_clone(nullptr), g_mime_format_options_free);
  g_mime_format_options_set_newline_format(options.get(), GMIME_NEWLINE_FORMAT_DOS);
  auto stream = adopt_gobject(g_mime_stream_mem_new());
  g_mime_object_write_to_stream(header_owner, options.get(), stream.get());
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
  // The byte array belongs to the stream, so it is copied before the stream is released. The
  // explicit length keeps any zero bytes.
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

}  // namespace nova::mail

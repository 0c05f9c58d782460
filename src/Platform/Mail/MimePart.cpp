/*
 * Reads one node of a parsed GMime tree, choosing by the node's GMime class what can be asked of
 * it. sub_parts and message_body step down the tree and give each child its own reference, while
 * the other methods copy what they find into C++ strings. A part without an object, or of the
 * wrong class for the question, yields false, an empty optional or an empty result, so callers can
 * ask without checking the kind first.
 */
#include "Platform/Mail/MimePart.h"

#include "Platform/Mail/detail/GMimeSupport.h"

#include <cstring>

namespace nova::mail {
namespace {

std::optional<std::string> text_of(const char* value) {
  if (!value) return std::nullopt;
  return std::string(value);
}

// Copies by length, so zero bytes in binary content survive. The array belongs to the stream,
// which must still be alive here.
std::string stream_bytes(GMimeStream* stream) {
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string();
}

}  // namespace

bool MimePart::is_multipart() const { return object_ && GMIME_IS_MULTIPART(object_.get()); }

bool MimePart::is_message() const { return object_ && GMIME_IS_MESSAGE_PART(object_.get()); }

std::optional<std::string> MimePart::mime_type() const {
  if (!object_) return std::nullopt;
  GMimeContentType* type = g_mime_object_get_content_type(object_.get());
  if (!type) return std::nullopt;
  // GMime allocates this string for the caller, so it is copied and then freed.
  char* text = g_mime_content_type_get_mime_type(type);
  if (!text) return std::nullopt;
  std::string result(text);
  g_free(text);
  if (result.empty()) return std::nullopt;
  return result;
}

std::vector<MimePart> MimePart::sub_parts() const {
  std::vector<MimePart> parts;
  if (!is_multipart()) return parts;
  GMimeMultipart* multipart = GMIME_MULTIPART(object_.get());
  const int count = g_mime_multipart_get_count(multipart);
  for (int i = 0; i < count; ++i) {
    // The container lends its children; the new reference lets a sub-part outlive it.
    if (GMimeObject* part = g_mime_multipart_get_part(multipart, i)) parts.push_back(MimePart(detail::share_gobject(part)));
  }
  return parts;
}

std::optional<MimePart> MimePart::message_body() const {
  if (!is_message()) return std::nullopt;
  GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object_.get()));
  GMimeObject* part = message ? g_mime_message_get_mime_part(message) : nullptr;
  if (!part) return std::nullopt;
  return MimePart(detail::share_gobject(part));
}

std::optional<std::string> MimePart::filename() const {
  if (!object_ || !GMIME_IS_PART(object_.get())) return std::nullopt;
  return text_of(g_mime_part_get_filename(GMIME_PART(object_.get())));
}

// For "application-x-gzip; name=logs.gz" the first ";" leaves " name=logs.gz" to parse, and asking
// for "name" gives "logs.gz". A header without ";" has no parameters to look in.
std::optional<std::string> MimePart::declared_type_parameter(const std::string& name) const {
  if (!object_) return std::nullopt;
  const char* header = g_mime_object_get_header(object_.get(), "Content-Type");
  const char* parameters = header ? std::strchr(header, ';') : nullptr;
  if (!parameters) return std::nullopt;
  auto list = detail::adopt_gobject(g_mime_param_list_parse(nullptr, parameters + 1));
  GMimeParam* parameter = list ? g_mime_param_list_get_parameter(list.get(), name.c_str()) : nullptr;
  // The value lives in `list`, so text_of copies it before the list is released on return.
  return parameter ? text_of(g_mime_param_get_value(parameter)) : std::nullopt;
}

std::optional<std::string> MimePart::content_id() const {
  if (!object_) return std::nullopt;
  return text_of(g_mime_object_get_content_id(object_.get()));
}

std::optional<std::string> MimePart::charset() const {
  if (!object_) return std::nullopt;
  GMimeContentType* type = g_mime_object_get_content_type(object_.get());
  return type ? text_of(g_mime_content_type_get_parameter(type, "charset")) : std::nullopt;
}

bool MimePart::is_attachment() const {
  if (!object_) return false;
  GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object_.get());
  return disposition && g_mime_content_disposition_is_attachment(disposition);
}

// Compares without case, so "INLINE" counts too. A part with no Content-Disposition is neither
// inline nor an attachment.
bool MimePart::is_inline() const {
  if (!object_) return false;
  GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object_.get());
  if (!disposition) return false;
  const char* value = g_mime_content_disposition_get_disposition(disposition);
  return value && g_ascii_strcasecmp(value, GMIME_DISPOSITION_INLINE) == 0;
}

// Tests only that a content object is there, without decoding it; content() may still come out
// empty.
bool MimePart::has_content() const {
  if (!object_) return false;
  if (GMIME_IS_MESSAGE_PART(object_.get())) return g_mime_message_part_get_message(GMIME_MESSAGE_PART(object_.get()));
  return GMIME_IS_PART(object_.get()) && g_mime_part_get_content(GMIME_PART(object_.get()));
}

std::optional<std::string> MimePart::text() const {
  if (!object_ || !GMIME_IS_TEXT_PART(object_.get())) return std::nullopt;
  char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(object_.get()));
  if (!text) return std::nullopt;
  std::string result(text);
  g_free(text);
  return result;
}

// Writes the content into a memory stream and copies that out. A failed write gives an empty
// string instead of the bytes written so far, so callers cannot tell a failure from an empty part.
std::string MimePart::content() const {
  if (!object_) return {};
  auto stream = detail::adopt_gobject(g_mime_stream_mem_new());
  if (GMIME_IS_PART(object_.get())) {
    GMimeDataWrapper* wrapper = g_mime_part_get_content(GMIME_PART(object_.get()));
    // Writing through the data wrapper is what undoes the transfer encoding, such as base64.
    if (!wrapper || g_mime_data_wrapper_write_to_stream(wrapper, stream.get()) < 0) return {};
  } else if (GMIME_IS_MESSAGE_PART(object_.get())) {
    GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object_.get()));
    // An attached message has no data wrapper, so it is written out again from its parsed form,
    // headers included.
    if (!message || g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, stream.get()) < 0) return {};
  } else {
    return {};
  }
  return stream_bytes(stream.get());
}

}  // namespace nova::mail

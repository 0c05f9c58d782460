/*
 * Parses raw bytes into a GMime message and reads its headers and top-level part on demand.
 * parse_file loads the file and goes through parse, which ties a part-limiting stream to the
 * parser and records afterwards whether the limit was reached. The accessors turn strings, lists
 * and objects that GMime still owns into values of their own, with an empty optional for a missing
 * header. A part handed out holds its own reference, so it may outlive the MimeMessage.
 */
#include "Platform/Mail/MimeMessage.h"

#include "Platform/Mail/MimeLimits.h"
#include "Platform/Mail/detail/GMimeSupport.h"
#include "Platform/Mail/detail/PartLimitedStream.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace nova::mail {

std::optional<MimeMessage> MimeMessage::parse(std::string_view bytes) {
  detail::ensure_gmime();
  // The memory stream copies the bytes, so the message outlives the caller's buffer.
  auto stream = detail::adopt_gobject(detail::new_part_limited_stream(bytes, MimeLimits::shared().max_parts));
  if (!stream) return std::nullopt;
  auto parser = detail::adopt_gobject(g_mime_parser_new_with_stream(stream.get()));
  if (!parser) return std::nullopt;
  // The input is one message, not an mbox to be split at its "From " lines.
  g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
  // Must come before the message is constructed, since that call does the reading.
  detail::count_parts_of(parser.get(), stream.get());
  auto message = detail::adopt_gobject(g_mime_parser_construct_message(parser.get(), nullptr));
  if (!message) return std::nullopt;
  return MimeMessage(std::move(message), detail::part_limit_reached(stream.get()));
}

std::optional<MimeMessage> MimeMessage::parse_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return parse(bytes);
}

std::optional<MimePart> MimeMessage::body() const {
  GMimeObject* part = g_mime_message_get_mime_part(message_.get());
  if (!part) return std::nullopt;
  // GMime lends this pointer, so it is shared with a new reference; adopting it would drop one
  // that the message still needs.
  return MimePart(detail::share_gobject(part));
}

std::optional<std::string> MimeMessage::subject() const {
  const char* subject = g_mime_message_get_subject(message_.get());
  if (!subject) return std::nullopt;
  return std::string(subject);
}

std::optional<std::string> MimeMessage::header(const std::string& name) const {
  const char* value = g_mime_object_get_header(GMIME_OBJECT(message_.get()), name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

namespace {

std::optional<std::chrono::system_clock::time_point> time_of(GDateTime* date) {
  if (!date) return std::nullopt;
  // The Unix time has whole seconds only, so the fraction is added back: 10 s and 500000 µs give
  // 10500000. The caller keeps ownership of `date`.
  const std::int64_t micros = g_date_time_to_unix(date) * 1000000 + g_date_time_get_microsecond(date);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(micros)));
}

GMimeAddressType address_type(MimeAddressField field) {
  switch (field) {
    case MimeAddressField::from: return GMIME_ADDRESS_TYPE_FROM;
    case MimeAddressField::to: return GMIME_ADDRESS_TYPE_TO;
    case MimeAddressField::cc: return GMIME_ADDRESS_TYPE_CC;
    case MimeAddressField::bcc: return GMIME_ADDRESS_TYPE_BCC;
    case MimeAddressField::reply_to: return GMIME_ADDRESS_TYPE_REPLY_TO;
  }
  return GMIME_ADDRESS_TYPE_FROM;
}

// Flattens groups into `out` by recursion. The header's own list is depth 0 and lists down to
// depth 8 are read; deeper ones are skipped, which bounds the recursion however the header nests
// its groups.
void append_mailboxes(InternetAddressList* list, std::vector<MimeAddress>& out, int depth) {
  if (!list || depth > 8) return;
  const int count = internet_address_list_length(list);
  for (int i = 0; i < count; ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
      append_mailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out, depth + 1);
    } else if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      const char* name = internet_address_get_name(address);
      const char* mailbox = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
      out.push_back(MimeAddress{name ? name : "", mailbox ? mailbox : ""});
    }
  }
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> MimeMessage::date() const {
  return time_of(g_mime_message_get_date(message_.get()));
}

std::optional<std::chrono::system_clock::time_point> MimeMessage::received_date() const {
  const std::optional<std::string> received = header("Received");
  if (!received) return std::nullopt;
  const std::size_t semicolon = received->rfind(';');
  if (semicolon == std::string::npos) return std::nullopt;
  // With ";" as the last character this points at the terminating zero, still a valid, empty
  // string. Unlike the date in date(), the decoded one belongs to this function and is released
  // below.
  GDateTime* date = g_mime_utils_header_decode_date(received->c_str() + semicolon + 1);
  auto result = time_of(date);
  if (date) g_date_time_unref(date);
  return result;
}

std::vector<MimeAddress> MimeMessage::addresses(MimeAddressField field) const {
  std::vector<MimeAddress> out;
  append_mailboxes(g_mime_message_get_addresses(message_.get(), address_type(field)), out, 0);
  return out;
}

}  // namespace nova::mail

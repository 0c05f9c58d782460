#include "Platform/Mail/MimeMessage.h"

#include "Platform/Mail/MimeLimits.h"
#include "Platform/Mail/detail/GMimeSupport.h"
#include "Platform/Mail/detail/PartLimitedStream.h"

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
  g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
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

}  // namespace nova::mail

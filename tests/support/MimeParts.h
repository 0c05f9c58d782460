// The decoded contents of a message's leaf parts of one MIME type, read by GMime.
#pragma once

#include "Platform/Mail/MimeMessage.h"

#include <string>
#include <string_view>
#include <vector>

namespace nova::test {

inline void collect_parts(const nova::mail::MimePart& part, std::string_view mime_type, std::vector<std::string>& contents) {
  if (part.is_multipart()) {
    for (const nova::mail::MimePart& child : part.sub_parts()) collect_parts(child, mime_type, contents);
  } else if (part.mime_type() == mime_type) {
    contents.push_back(part.content());
  }
}

inline std::vector<std::string> parts_of_type(std::string_view message_bytes, std::string_view mime_type) {
  std::vector<std::string> contents;
  if (const auto message = nova::mail::MimeMessage::parse(message_bytes))
    if (const auto body = message->body()) collect_parts(*body, mime_type, contents);
  return contents;
}

}  // namespace nova::test

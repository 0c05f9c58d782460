// The text/calendar parts of a message, decoded by GMime (libical's MIME reader is never used).
#pragma once

#include "Platform/Mail/MimeMessage.h"

#include <string>
#include <vector>

namespace nova::test {

inline void collect_calendar_parts(const nova::mail::MimePart& part, std::vector<std::string>& texts) {
  if (part.is_multipart()) {
    for (const nova::mail::MimePart& child : part.sub_parts()) collect_calendar_parts(child, texts);
  } else if (part.mime_type() == "text/calendar") {
    texts.push_back(part.content());
  }
}

inline std::vector<std::string> calendar_parts(std::string_view message_bytes) {
  std::vector<std::string> texts;
  if (const auto message = nova::mail::MimeMessage::parse(message_bytes))
    if (const auto body = message->body()) collect_calendar_parts(*body, texts);
  return texts;
}

}  // namespace nova::test

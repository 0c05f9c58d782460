// The shape of a parsed MIME message as one line, for tests:
//   "multipart/mixed(multipart/alternative(text/plain,text/html),application/pdf)"
#pragma once

#include "Platform/Mail/MimeMessage.h"

#include <string>

namespace nova::test {

inline std::string mime_tree(const nova::mail::MimePart& part) {
  std::string text = part.mime_type().value_or("?");
  if (!part.is_multipart()) return text;
  text += '(';
  bool first = true;
  for (const nova::mail::MimePart& child : part.sub_parts()) {
    if (!first) text += ',';
    first = false;
    text += mime_tree(child);
  }
  return text + ')';
}

inline std::string mime_tree(const nova::mail::MimeMessage& message) {
  const auto body = message.body();
  return body ? mime_tree(*body) : std::string("none");
}

}  // namespace nova::test

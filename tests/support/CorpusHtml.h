// The HTML bodies of the MIME corpus (tests/fixtures/mime-corpus): the first text/html part of
// each message that has one and is UTF-8, as the store keeps message HTML.
#pragma once

#include "Platform/Mail/MimeMessage.h"
#include "support/MimeCorpus.h"

#include <glib.h>

#include <optional>
#include <string>
#include <vector>

namespace nova::test {

// The first text/html part below `part` (depth first) that is not an attachment, or nothing.
inline std::optional<std::string> html_part(const nova::mail::MimePart& part) {
  if (part.is_multipart()) {
    for (const nova::mail::MimePart& sub : part.sub_parts())
      if (auto html = html_part(sub)) return html;
    return std::nullopt;
  }
  if (part.mime_type().value_or("") == "text/html" && !part.is_attachment()) return part.content();
  return std::nullopt;
}

inline const std::vector<std::string>& corpus_html_bodies() {
  static const std::vector<std::string> bodies = [] {
    std::vector<std::string> found;
    for (const auto& file : mime_corpus_files()) {
      auto message = nova::mail::MimeMessage::parse_file(file);
      if (!message || !message->body()) continue;
      auto html = html_part(*message->body());
      if (html && !html->empty() && g_utf8_validate(html->data(), static_cast<gssize>(html->size()), nullptr))
        found.push_back(*html);
    }
    return found;
  }();
  return bodies;
}

}  // namespace nova::test

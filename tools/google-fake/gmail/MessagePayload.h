// What Gmail derives from a message's RFC 822 bytes: the tree of parts with their headers and
// bodies (the `payload` of a Message resource), the snippet, and the headers that searching
// and threading read.
#pragma once

#include "core/Http.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nova::google_fake {

struct MessagePart {
  std::string part_id;  // "" for the whole message, then "0", "1", "0.1" …
  std::string mime_type;
  std::string filename;
  HeaderList headers;
  std::size_t body_size = 0;
  bool external = false;  // the body is fetched with attachments.get instead of carried in `data`
  std::string data;       // the decoded body: UTF-8 for inline text bodies, the bytes otherwise
  std::vector<MessagePart> parts;
};

struct ParsedMessage {
  std::string raw;
  MessagePart payload;
  std::string snippet;                      // plain text, HTML-escaped, at most 200 characters
  std::string message_id;                   // without angle brackets
  std::vector<std::string> referenced_ids;  // In-Reply-To and References, without brackets
  std::string subject, from, to, cc, bcc;   // decoded header values
  std::optional<std::int64_t> date_ms;      // the Date header
  std::string body_text;                    // the text a word search looks at
  std::vector<std::string> filenames;

  const MessagePart* find_part(const std::string& part_id) const;
  bool has_attachment() const { return !filenames.empty(); }
};

// Bodies larger than this are left to attachments.get even when they are text.
constexpr std::size_t inline_body_limit = 1 << 20;

// Parses RFC 822 bytes; throws ApiError 400 for bytes that hold no message at all.
ParsedMessage parse_message(std::string raw);

// The bytes with a Message-ID and a Date header added when they lack one (what Gmail does to
// an uploaded draft).
std::string with_standard_headers(const std::string& raw, std::int64_t now_ms);

}  // namespace nova::google_fake

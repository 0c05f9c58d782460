// One part of a Gmail API message (a MessagePart of the `payload` tree), as far as attachment
// records read it. The sync's JSON reader fills it; nothing here is trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct VLMGmailMessagePart {
  struct Header {
    std::string name;
    std::string value;
  };
  struct Body {
    std::optional<std::string> attachment_id;  // `attachmentId`: the data is fetched separately
    std::optional<std::int64_t> size;          // `size`: the decoded byte count
    std::optional<std::string> data;           // `data`: the bytes in web-safe base64, when carried
  };

  std::string mime_type;  // `mimeType`, empty when absent
  std::string filename;   // `filename`, empty when absent
  std::vector<Header> headers;
  std::optional<Body> body;
  std::vector<VLMGmailMessagePart> parts;
};

// The Gmail API message that the drafts calls carry: the RFC 822 bytes as web-safe base64 and,
// for a reply, the Gmail thread it belongs to.
#pragma once

#include <optional>
#include <string>

struct VLMGmailRawMessage {
  std::optional<std::string> raw;
  std::optional<std::string> threadId;
};

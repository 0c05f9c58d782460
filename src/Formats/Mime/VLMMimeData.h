// The RFC 822 bytes of an outgoing message, as an operation result. Its text form names only the
// size, so that a log line never carries a message.
#pragma once

#include <string>

struct VLMMimeData {
  std::string bytes;
};

inline std::string vlm_text(const VLMMimeData& data) { return "VLMMimeData " + std::to_string(data.bytes.size()) + " bytes"; }

// The text/calendar parts of a message, decoded by GMime (libical's MIME reader is never used).
#pragma once

#include "support/MimeParts.h"

namespace nova::test {

inline std::vector<std::string> calendar_parts(std::string_view message_bytes) {
  return parts_of_type(message_bytes, "text/calendar");
}

}  // namespace nova::test

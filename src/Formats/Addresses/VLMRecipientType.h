// The header rows of a message, as composers, message builders and the viewer name them
// (16-bit raw values).
#pragma once

#include <cstdint>

enum class recipient_type : std::int16_t { from = 0, to = 1, cc = 2, bcc = 3, replyto = 4, subject = 5, date = 6 };

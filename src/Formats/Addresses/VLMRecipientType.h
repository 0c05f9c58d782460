// The header rows of a message, as composers, message builders and the viewer name them
// (16-bit raw values). from_number<recipient_type> reads a number as one of them, or nothing.
#pragma once

#include "Store/Enums/VLMStoredEnums.h"

#include <cstdint>

enum class recipient_type : std::int16_t { from = 0, to = 1, cc = 2, bcc = 3, replyto = 4, subject = 5, date = 6 };

template <>
struct VLMStoredEnumCases<recipient_type> {
  static constexpr recipient_type cases[] = {recipient_type::from, recipient_type::to,      recipient_type::cc,
                                             recipient_type::bcc,  recipient_type::replyto, recipient_type::subject,
                                             recipient_type::date};
};

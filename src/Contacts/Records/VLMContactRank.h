// The mail events that move a contact's rank; each raw value is the amount added to `rank`.
#pragma once

#include <cstdint>

enum class contact_rank : std::int32_t {
  rank_trash = -1,  // the sender of a message thrown away before it was ever opened
  rank_open = 1,    // the sender of a message opened fewer than 2 times
  rank_star = 5,    // the sender of a starred message
  rank_sent = 10,   // every recipient of a message the user wrote (To, Cc, Bcc, Reply-To)
};

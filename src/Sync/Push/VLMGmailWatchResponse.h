// What Gmail answers to a watch request: the mailbox's history id and when the watch expires
// (milliseconds since 1970). Nova sends no watch request; the store step of a watch answer reads
// one when the operation before it produced it.
#pragma once

#include <cstdint>
#include <optional>

struct VLMGmailWatchResponse {
  std::optional<std::uint64_t> historyId;
  std::optional<std::int64_t> expiration;
};

// The date order of a thread's messages. A message without a date sorts as the oldest; among equal
// dates the messages keep their set order.
#pragma once

#include "Store/Entities/VLMEntities.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace vlm_threads {

// Microseconds since 1970 of an optional date; absent dates as the smallest value.
inline std::int64_t date_key(const std::optional<nova::data::Date>& date) {
  return date ? nova::data::date_to_stored(*date) : std::numeric_limits<std::int64_t>::min();
}

inline void sort_by_date(std::vector<VLMMessage>& messages, bool ascending) {
  std::vector<std::pair<std::int64_t, VLMMessage>> keyed;
  keyed.reserve(messages.size());
  for (const VLMMessage& message : messages) keyed.emplace_back(date_key(message.date()), message);
  std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
    return ascending ? a.first < b.first : a.first > b.first;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) messages[i] = keyed[i].second;
}

}  // namespace vlm_threads

#include "Platform/Google/RetryAfter.h"
#include "Platform/Google/detail/TrimSpaces.h"

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace nova::google {
namespace {

using namespace std::chrono;

// A long wait every caller caps, far below what Duration can hold.
constexpr seconds kLongest = hours(24 * 365 * 10);

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// The month of a three-letter English name (dates are never localised), 0 when unknown.
unsigned month_of(std::string_view name) {
  static constexpr std::array<std::string_view, 12> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (unsigned i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i + 1;
  }
  return 0;
}

// Splits at spaces (runs of them count as one, as asctime pads single-digit days).
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    size_t end = text.find(' ');
    if (end != 0) words.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return words;
}

struct DateParts {
  int year = 0;
  unsigned month = 0, day = 0;
  std::string_view time;  // "HH:MM:SS"
};

// Milliseconds, so that no date of any year overflows (the system clock's nanoseconds end in 2262).
using Instant = sys_time<milliseconds>;

std::optional<Instant> to_time(const DateParts& parts, milliseconds fraction = {}) {
  const std::string_view t = parts.time;
  if (t.size() != 8 || t[2] != ':' || t[5] != ':' || !all_digits(t.substr(0, 2)) || !all_digits(t.substr(3, 2)) ||
      !all_digits(t.substr(6, 2))) {
    return std::nullopt;
  }
  const int hour = number(t.substr(0, 2)), minute = number(t.substr(3, 2)), second = number(t.substr(6, 2));
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;  // 60: a leap second
  const year_month_day date{year{parts.year}, month{parts.month}, day{parts.day}};
  if (!date.ok()) return std::nullopt;
  return Instant{sys_days{date}} + hours(hour) + minutes(minute) + seconds(second) + fraction;
}

std::optional<Instant> parse_http_date(std::string_view text) {
  const std::vector<std::string_view> words = words_of(text);
  DateParts parts;
  if (words.size() == 6 && words[0].size() == 4 && words[0].back() == ',' && words[5] == "GMT") {
    // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT"
    if (words[1].size() != 2 || !all_digits(words[1]) || words[3].size() != 4 || !all_digits(words[3])) {
      return std::nullopt;
    }
    parts = {number(words[3]), month_of(words[2]), static_cast<unsigned>(number(words[1])), words[4]};
  } else if (words.size() == 4 && words[0].size() > 4 && words[0].back() == ',' && words[3] == "GMT") {
    // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"; a two-digit year lies within 1970-2069.
    const std::string_view date = words[1];
    if (date.size() != 9 || date[2] != '-' || date[6] != '-' || !all_digits(date.substr(0, 2)) ||
        !all_digits(date.substr(7, 2))) {
      return std::nullopt;
    }
    const int two_digits = number(date.substr(7, 2));
    parts = {two_digits < 70 ? 2000 + two_digits : 1900 + two_digits, month_of(date.substr(3, 3)),
             static_cast<unsigned>(number(date.substr(0, 2))), words[2]};
  } else if (words.size() == 5 && words[0].size() == 3) {
    // asctime: "Sun Nov  6 08:49:37 1994"
    if (words[2].empty() || words[2].size() > 2 || !all_digits(words[2]) || words[4].size() != 4 ||
        !all_digits(words[4])) {
      return std::nullopt;
    }
    parts = {number(words[4]), month_of(words[1]), static_cast<unsigned>(number(words[2])), words[3]};
  } else {
    return std::nullopt;
  }
  if (parts.month == 0) return std::nullopt;
  return to_time(parts);
}

// "2024-11-12T11:16:42.247Z" (RFC 3339 in UTC) at the start of the text.
std::optional<Instant> parse_utc_timestamp(std::string_view text) {
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || !all_digits(text.substr(0, 4)) ||
      !all_digits(text.substr(5, 2)) || !all_digits(text.substr(8, 2))) {
    return std::nullopt;
  }
  size_t end = 19;
  milliseconds fraction{};
  if (text[end] == '.') {
    int scale = 100;
    for (++end; end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])); ++end, scale /= 10) {
      fraction += milliseconds((text[end] - '0') * scale);  // digits past the third add nothing
    }
  }
  if (end >= text.size() || text[end] != 'Z') return std::nullopt;
  return to_time({number(text.substr(0, 4)), static_cast<unsigned>(number(text.substr(5, 2))),
                  static_cast<unsigned>(number(text.substr(8, 2))), text.substr(11, 8)},
                 fraction);
}

Duration wait_until(Instant when, system_clock::time_point now) {
  const milliseconds wait = when - time_point_cast<milliseconds>(now);
  if (wait <= milliseconds::zero()) return Duration::zero();
  return duration_cast<Duration>(std::min<milliseconds>(wait, kLongest));
}

}  // namespace

std::optional<Duration> retry_after_in_message(std::string_view message, system_clock::time_point now) {
  constexpr std::string_view marker = "Retry after ";
  const size_t at = message.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const auto when = parse_utc_timestamp(message.substr(at + marker.size()));
  if (!when) return std::nullopt;
  return wait_until(*when, now);
}

std::optional<Duration> parse_retry_after(std::string_view value, system_clock::time_point now) {
  value = detail::trim_spaces(value);
  if (all_digits(value)) {
    if (value.size() > 9) return duration_cast<Duration>(kLongest);
    return duration_cast<Duration>(std::min(seconds(number(value)), kLongest));
  }
  const auto date = parse_http_date(value);
  if (!date) return std::nullopt;
  return wait_until(*date, now);
}

}  // namespace nova::google

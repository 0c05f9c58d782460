/*
 * Checks how a formatter turns the date text of a mail header into a point in time. Texts with and
 * without a comma have a list of four formats each, tried in order until one fits. A formatter
 * object remembers the format that last worked and tries it first, so the attempt count depends on
 * earlier calls. That count is static and describes the last call, so it is read before the next
 * parse.
 */
#include "Sync/Messages/RFC822DateFormatter.h"

#include <gtest/gtest.h>

namespace {

// The date must be present: the optional is followed directly.
std::int64_t seconds_of(const std::optional<nova::data::Date>& date) {
  return std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch()).count();
}

constexpr std::int64_t friday_1130 = 1709292600;  // Fri, 01 Mar 2024 11:30:00 GMT

TEST(RFC822DateFormatter, EachOfTheEightFormatsInItsPlace) {
  struct Case {
    const char* text;
    std::int64_t seconds;
    const char* format;
    int attempts;  // with nothing remembered: its place in its list
  };
  // Zones are brought to GMT: 12:30 +0100 and 03:30 -0800 both give 11:30. Letter case, a leading
  // zero, a full month name and a bracketed zone name make no difference to the format chosen.
  const Case cases[] = {
      {"Fri, 01 Mar 2024 11:30:00 +0000", friday_1130, "EEE, d MMM yyyy HH:mm:ss zzz", 1},
      {"Fri, 01 Mar 2024 12:30 +0100", friday_1130, "EEE, d MMM yyyy HH:mm zzz", 2},
      {"Fri, 1 Mar 2024 11:30:05", friday_1130 + 5, "EEE, d MMM yyyy HH:mm:ss", 3},
      {"fri, 01 mar 2024 11:30", friday_1130, "EEE, d MMM yyyy HH:mm", 4},
      {"1 Mar 2024 03:30:00 -0800 (PST)", friday_1130, "d MMM yyyy HH:mm:ss zzz", 1},
      {"01 March 2024 11:30 GMT", friday_1130, "d MMM yyyy HH:mm zzz", 2},
      {"01 Mar 2024 11:30:00", friday_1130, "d MMM yyyy HH:mm:ss", 3},
      {"1 Mar 2024 11:30", friday_1130, "d MMM yyyy HH:mm", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new formatter for each text keeps the attempt count equal to the place in the list; a
    // remembered format would shift it.
    RFC822DateFormatter formatter;
    const auto date = formatter.date_from_string(c.text);
    ASSERT_TRUE(date);
    EXPECT_EQ(seconds_of(date), c.seconds);
    EXPECT_EQ(formatter.last_used_date_format_string(), c.format);
    EXPECT_EQ(RFC822DateFormatter::attempts_of_last_call(), c.attempts);
  }
  EXPECT_EQ(std::string(RFC822DateFormatter::date_formats_with_comma()[0]), "EEE, d MMM yyyy HH:mm:ss zzz");
  EXPECT_EQ(std::string(RFC822DateFormatter::date_formats_without_comma()[3]), "d MMM yyyy HH:mm");
}

TEST(RFC822DateFormatter, TheFormatThatLastWorkedIsTriedFirst) {
  RFC822DateFormatter formatter;
  EXPECT_FALSE(formatter.last_used_date_format_string());
  ASSERT_TRUE(formatter.date_from_string("1 Mar 2024 11:30:00 +0000"));
  EXPECT_EQ(formatter.last_used_date_format_string(), "d MMM yyyy HH:mm:ss zzz");
  EXPECT_TRUE(formatter.date_from_string("2 Mar 2024 09:00:00 +0200"));
  EXPECT_EQ(RFC822DateFormatter::attempts_of_last_call(), 1);
  // Another form misses the remembered format, then reads through its list.
  EXPECT_EQ(seconds_of(formatter.date_from_string("Fri, 01 Mar 2024 11:30")), friday_1130);
  EXPECT_EQ(RFC822DateFormatter::attempts_of_last_call(), 1 + 4);
  EXPECT_EQ(formatter.last_used_date_format_string(), "EEE, d MMM yyyy HH:mm");
  // A text no format reads leaves the remembered one.
  EXPECT_FALSE(formatter.date_from_string("yesterday"));
  EXPECT_EQ(formatter.last_used_date_format_string(), "EEE, d MMM yyyy HH:mm");
}

TEST(RFC822DateFormatter, ZonesAndWhatIsNotADate) {
  RFC822DateFormatter formatter;
  // 06:30 EST is five hours behind GMT and 17:00 +05:30 is five and a half ahead, so both are
  // 11:30. The last entry is the leap day, 86400 seconds earlier.
  const std::pair<const char*, std::int64_t> zones[] = {
      {"Fri, 01 Mar 2024 06:30:00 EST", friday_1130}, {"Fri, 01 Mar 2024 11:30:00 UT", friday_1130},
      {"Fri, 01 Mar 2024 11:30:00 Z", friday_1130},   {"Fri, 01 Mar 2024 12:30:00 GMT+01:00", friday_1130},
      {"Fri, 01 Mar 2024 17:00:00 +05:30", friday_1130}, {"Fri, 01 Mar 2024 11:30:00 +0000 (UTC)", friday_1130},
      {"Thu, 29 Feb 2024 11:30:00 +0000", friday_1130 - 86400},
  };
  for (const auto& [text, seconds] : zones) EXPECT_EQ(seconds_of(formatter.date_from_string(text)), seconds) << text;
  // Refused are a missing time, days the month does not have (31 April, 29 February 2023), hour
  // 24, a two-digit year, text after the date, an unknown zone and an unknown weekday.
  for (const char* text : {"", "Fri, 01 Mar 2024", "31 Apr 2024 10:00", "29 Feb 2023 10:00", "Fri, 01 Mar 2024 24:00",
                           "Fri, 01 Mar 24 11:30", "Fri, 01 Mar 2024 11:30:00 +0000 junk", "Fri, 01 Mar 2024 11:30 XYZ",
                           "Foo, 01 Mar 2024 11:30"}) {
    EXPECT_FALSE(formatter.date_from_string(text)) << text;
  }
}

}  // namespace

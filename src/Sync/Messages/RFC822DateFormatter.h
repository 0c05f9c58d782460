// The reader of Date headers. Eight formats are tried, in this order, on the text in upper
// case: with a comma, "EEE, d MMM yyyy HH:mm:ss zzz", "EEE, d MMM yyyy HH:mm zzz",
// "EEE, d MMM yyyy HH:mm:ss", "EEE, d MMM yyyy HH:mm"; without one, the same four without
// "EEE, ". The format that last read a date is tried first the next time, so headers written in
// one style read at the first attempt. A time without a zone is GMT.
//
// A format reads the whole text: weekday and month by their English names (short or full),
// day of 1 or 2 digits, a 4-digit year, hours of 1 or 2 digits; blanks between the fields (none
// needed after the comma). A zone is "+hhmm" or "-hhmm" (also "+hh:mm" and "+hh"), GMT, UTC,
// UT or Z (each optionally followed by such an offset), or one of the US zones EST, EDT, CST,
// CDT, MST, MDT, PST, PDT; a comment in parentheses may follow it ("+0000 (UTC)"). Dates that
// do not exist (31 April) are not read.
//
// One shared instance serves every thread: its only state is the remembered format, which is
// read and written atomically.
#pragma once

#include "Platform/Data/Value.h"

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

class RFC822DateFormatter {
 public:
  static RFC822DateFormatter& shared();

  static const std::array<const char*, 4>& date_formats_with_comma();
  static const std::array<const char*, 4>& date_formats_without_comma();

  // The date, or nothing when no format reads the text (the remembered format stays then).
  std::optional<nova::data::Date> date_from_string(std::string_view text);
  // The format that last read a date; nothing until one has.
  std::optional<std::string> last_used_date_format_string() const;
  // How many formats the calling thread's last date_from_string tried.
  static int attempts_of_last_call();

 private:
  std::atomic<int> last_used_{-1};  // index into the eight formats
};

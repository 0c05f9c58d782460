// Dates as the message list shows them, and the per-thread formatter of day keys.
#pragma once

#include "Core/Dates/VLMDateFormatter.h"

#include <chrono>
#include <string>

class VLMDateUtility {
 public:
  using Date = std::chrono::system_clock::time_point;

  // The label of a list row's date, decided in the local calendar day: today gives the time
  // alone (short time style), yesterday the localised "Yesterday", a date of the current year
  // "MMM d", any other "MMM d, yyyy". `now` is the current time (given by tests).
  static std::string list_date_string(Date date);
  static std::string list_date_string(Date date, Date now);

  // The calling thread's own "yyyyMMdd" formatter (current time zone and locale, Latin digits),
  // made on the thread's first call. Safe on any thread: no formatter is shared between threads.
  static VLMDateFormatter& today_formatter();
};

// The time zone and locale that new date formatters and calendars take (internal to Dates).
#pragma once

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace vlm_dates {

// The host's time zone as it is now (TZ when set, else the system's zone).
std::unique_ptr<icu::TimeZone> current_time_zone();
// The current locale; with `latin_digits`, forced to the digits 0-9 and the Gregorian calendar.
icu::Locale current_locale(bool latin_digits);

}  // namespace vlm_dates

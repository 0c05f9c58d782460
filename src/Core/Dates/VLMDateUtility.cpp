/*
 * Chooses the label of a list date by comparing calendar days, and keeps the formatters this
 * needs. Each thread holds its own set, rebuilt when the zone and locale key no longer matches, so
 * no locking is needed. list_date_string reduces both moments to a year and day pair with the
 * thread's calendar and picks a formatter from the result; today_formatter keeps a separate
 * formatter under the same rule.
 */
#include "Core/Dates/VLMDateUtility.h"

#include "Core/Dates/VLMIcuCurrent.h"

#include <glib.h>
#include <unicode/calendar.h>

#include <stdexcept>
#include <utility>

namespace {

// One thread's formatters and calendar, made on first use and made again when the time zone
// or the locale changed since, so that the day tests and the texts always agree.
struct ListFormatters {
  std::string made_for;
  std::unique_ptr<icu::Calendar> calendar;
  std::unique_ptr<VLMDateFormatter> time;
  std::unique_ptr<VLMDateFormatter> month_day;
  std::unique_ptr<VLMDateFormatter> month_day_year;
};

ListFormatters& list_formatters() {
  thread_local ListFormatters formatters;
  if (!formatters.calendar || !vlm_is_current_zone_and_locale(formatters.made_for)) {
    // The key is taken first and stored last. If a step in between throws, made_for still holds
    // the old key, or is empty on first use, and the next call builds the set again.
    std::string current = vlm_current_zone_and_locale();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(vlm_dates::current_time_zone().release(), vlm_dates::current_locale(false), status));
    if (U_FAILURE(status) || !calendar) throw std::runtime_error("cannot make the current calendar");
    formatters.calendar = std::move(calendar);
    formatters.time = VLMDateFormatter::short_time();
    formatters.month_day = VLMDateFormatter::with_pattern("MMM d");
    formatters.month_day_year = VLMDateFormatter::with_pattern("MMM d, yyyy");
    formatters.made_for = std::move(current);
  }
  return formatters;
}

UDate to_udate(VLMDateUtility::Date date) {
  return static_cast<UDate>(
      std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

// The calendar day of a moment: (extended year, day of the year) in the calendar's zone.
std::pair<int32_t, int32_t> day_of(icu::Calendar& calendar, UDate moment, int day_offset = 0) {
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(moment, status);
  // Steps by calendar day and not by 24 hours, so days of 23 or 25 hours at a clock change come
  // out right. From 1 January 2025 an offset of -1 gives (2024, 366).
  if (day_offset != 0) calendar.add(UCAL_DATE, day_offset, status);
  // The extended year runs on across eras, whereas the plain year field starts again in each.
  int32_t year = calendar.get(UCAL_EXTENDED_YEAR, status);
  int32_t day = calendar.get(UCAL_DAY_OF_YEAR, status);
  return {year, day};
}

}  // namespace

std::string VLMDateUtility::list_date_string(Date date) {
  return list_date_string(date, std::chrono::system_clock::now());
}

std::string VLMDateUtility::list_date_string(Date date, Date now) {
  ListFormatters& formatters = list_formatters();
  icu::Calendar& calendar = *formatters.calendar;
  const auto day = day_of(calendar, to_udate(date));
  const auto today = day_of(calendar, to_udate(now));
  if (day == today) return formatters.time->string_from_date(date);
  // Tested before the year, so that on 1 January 2025 the 31st of December still reads as
  // yesterday, while 30 December 2024 falls through to the form with a year. A later day of the
  // current year gets the form without one.
  if (day == day_of(calendar, to_udate(now), -1)) return g_dgettext("nova", "Yesterday");
  if (day.first == today.first) return formatters.month_day->string_from_date(date);
  return formatters.month_day_year->string_from_date(date);
}

VLMDateFormatter& VLMDateUtility::today_formatter() {
  thread_local std::unique_ptr<VLMDateFormatter> formatter;
  // Replacing the formatter destroys the previous one, so a caller should fetch the reference anew
  // for each use and not store it.
  if (!formatter || !formatter->made_for_current()) {
    formatter = VLMDateFormatter::with_pattern("yyyyMMdd", true);
  }
  return *formatter;
}

#include "Formats/Calendar/XbICTimes.h"

#include "Formats/SystemLog/VLMFormatLog.h"

#include <glib.h>

#include <cctype>

namespace xbic {

namespace {

using namespace std::chrono;

XbICTime from_unix(std::int64_t seconds) { return XbICTime(std::chrono::seconds(seconds)); }

// The zone of the system database by its identifier, or none.
std::optional<XbICTime> in_system_zone(const icaltimetype& time, const std::string& tzid) {
  GTimeZone* zone = g_time_zone_new_identifier(tzid.c_str());
  if (!zone) return std::nullopt;
  GDateTime* local = g_date_time_new(zone, time.year, time.month, time.day, time.hour, time.minute, time.second);
  g_time_zone_unref(zone);
  if (!local) return std::nullopt;
  const std::int64_t seconds = g_date_time_to_unix(local);
  g_date_time_unref(local);
  return from_unix(seconds);
}

// Whether libical can work out times in a VTIMEZONE in bounded time. libical expands every
// observance from its DTSTART to the year asked for, so a rule of its own making (FREQ=SECONDLY,
// a start in year 960, hour and minute lists) takes hours and gigabytes; the zones of real
// calendars start after the Gregorian reform and change at most a few times a year: yearly rules
// on one month and day (a weekday, or a week of month days).
bool is_bounded_zone(icalcomponent* vtimezone) {
  for (icalcomponent* observance = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); observance;
       observance = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
    for (icalproperty* start = icalcomponent_get_first_property(observance, ICAL_DTSTART_PROPERTY); start;
         start = icalcomponent_get_next_property(observance, ICAL_DTSTART_PROPERTY))
      if (icalproperty_get_dtstart(start).year < 1583) return false;
    for (icalproperty* rule = icalcomponent_get_first_property(observance, ICAL_RRULE_PROPERTY); rule;
         rule = icalcomponent_get_next_property(observance, ICAL_RRULE_PROPERTY)) {
      const icalrecurrencetype r = icalproperty_get_rrule(rule);
      const auto entries = [](const short* list, int size) {
        int n = 0;
        while (n < size && list[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
        return n;
      };
      if (r.freq != ICAL_YEARLY_RECURRENCE || entries(r.by_second, ICAL_BY_SECOND_SIZE) ||
          entries(r.by_minute, ICAL_BY_MINUTE_SIZE) || entries(r.by_hour, ICAL_BY_HOUR_SIZE) ||
          entries(r.by_year_day, ICAL_BY_YEARDAY_SIZE) || entries(r.by_week_no, ICAL_BY_WEEKNO_SIZE) ||
          entries(r.by_set_pos, ICAL_BY_SETPOS_SIZE) || entries(r.by_month, ICAL_BY_MONTH_SIZE) > 1 ||
          entries(r.by_day, ICAL_BY_DAY_SIZE) > 1 || entries(r.by_month_day, ICAL_BY_MONTHDAY_SIZE) > 7)
        return false;
    }
  }
  return true;
}

// The VTIMEZONE of that TZID in the calendar the component belongs to, when every VTIMEZONE of
// that TZID is bounded.
icaltimezone* calendar_zone(icalcomponent* component, const std::string& tzid) {
  for (icalcomponent* c = component; c; c = icalcomponent_get_parent(c)) {
    if (icalcomponent_isa(c) != ICAL_VCALENDAR_COMPONENT) continue;
    bool found = false;
    for (icalcomponent* vtimezone = icalcomponent_get_first_component(c, ICAL_VTIMEZONE_COMPONENT); vtimezone;
         vtimezone = icalcomponent_get_next_component(c, ICAL_VTIMEZONE_COMPONENT)) {
      icalproperty* id = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY);
      const char* name = id ? icalproperty_get_tzid(id) : nullptr;
      if (!name || tzid != name) continue;
      if (!is_bounded_zone(vtimezone)) return nullptr;
      found = true;
    }
    if (found) return icalcomponent_get_timezone(c, tzid.c_str());
  }
  return nullptr;
}

XbICTime in_local_zone(const icaltimetype& time) {
  GTimeZone* zone = g_time_zone_new_local();
  GDateTime* local = g_date_time_new(zone, time.year, time.month, time.day, time.hour, time.minute, time.second);
  g_time_zone_unref(zone);
  if (!local) return utc_fields_to_time(time);
  const std::int64_t seconds = g_date_time_to_unix(local);
  g_date_time_unref(local);
  return from_unix(seconds);
}

}  // namespace

XbICTime utc_fields_to_time(const icaltimetype& time) {
  // Field arithmetic as std::chrono does it, which carries out-of-range fields over.
  const year_month_day first = year_month_day(year(time.year) / month(1) / day(1)) + months(time.month - 1);
  const sys_days date = sys_days(first) + days(time.day - 1);
  return XbICTime(date) + hours(time.hour) + minutes(time.minute) + std::chrono::seconds(time.second);
}

XbICTime datetime_from_value(const icaltimetype& time, const std::optional<std::string>& tzid,
                             icalcomponent* component) {
  if (icaltime_is_utc(time) || !tzid) return utc_fields_to_time(time);
  if (const auto instant = in_system_zone(time, *tzid)) return *instant;
  if (icaltimezone* zone = calendar_zone(component, *tzid)) {
    icaltimetype floating = time;
    floating.zone = nullptr;
    return from_unix(icaltime_as_timet_with_zone(floating, zone));
  }
  return in_local_zone(time);
}

XbICTimeOrNull datetime_from_time_type(const icaltimetype& time) {
  if (icaltime_is_null_time(time)) return std::nullopt;
  if (icaltime_is_utc(time) || !time.zone) return utc_fields_to_time(time);
  return from_unix(icaltime_as_timet_with_zone(time, time.zone));
}

icaltimetype icaltimetype_from_object(const XbICTimeOrNull& value, bool is_date) {
  icaltimetype time = icaltime_null_time();
  if (!value) {
    VLMFormatLog::error("Error: invalid date format");
    return time;
  }
  const sys_days day = floor<days>(*value);
  const year_month_day date(day);
  time.year = static_cast<int>(date.year());
  time.month = static_cast<int>(static_cast<unsigned>(date.month()));
  time.day = static_cast<int>(static_cast<unsigned>(date.day()));
  time.is_date = is_date ? 1 : 0;
  if (!is_date) {
    const hh_mm_ss<std::chrono::seconds> clock(*value - day);
    time.hour = static_cast<int>(clock.hours().count());
    time.minute = static_cast<int>(clock.minutes().count());
    time.second = static_cast<int>(clock.seconds().count());
    time.zone = icaltimezone_get_utc_timezone();
  }
  return time;
}

icaltimetype icaltimetype_from_object(const XbICValue& value, bool is_date) {
  if (const XbICTime* time = std::get_if<XbICTime>(&value)) return icaltimetype_from_object(XbICTimeOrNull(*time), is_date);
  return icaltimetype_from_object(XbICTimeOrNull(), is_date);
}

std::optional<XbICTime> date_from_text(const std::string& text) {
  if (text.size() != 8) return std::nullopt;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  const int y = std::stoi(text.substr(0, 4));
  const unsigned m = static_cast<unsigned>(std::stoi(text.substr(4, 2)));
  const unsigned d = static_cast<unsigned>(std::stoi(text.substr(6, 2)));
  const year_month_day date{year(y), month(m), day(d)};
  if (!date.ok()) return std::nullopt;
  return XbICTime(sys_days(date));
}

}  // namespace xbic

// Conversions between libical times and points in time, used by the property values. Times are
// read and built in the Gregorian calendar; zones are looked up in the system's zone database
// through GLib, and a zone it does not know (Windows names from Outlook) through the VTIMEZONE
// components of the calendar the time belongs to.
#pragma once

#include "Formats/Calendar/XbICValue.h"

#include <libical/ical.h>

#include <optional>
#include <string>

namespace xbic {

// The point in time of the fields of a libical time read in UTC.
XbICTime utc_fields_to_time(const icaltimetype& time);

// A DATE-TIME value: UTC when libical marks it so; else in the zone named by `tzid` (the system
// database, then a VTIMEZONE of `component` or one of its parents, then the local zone); without
// a TZID, UTC.
XbICTime datetime_from_value(const icaltimetype& time, const std::optional<std::string>& tzid,
                             icalcomponent* component);

// A libical time inside a structured value: the null marker for libical's null time; else UTC
// when marked so, in the zone attached to the time, or else UTC.
XbICTimeOrNull datetime_from_time_type(const icaltimetype& time);

// A libical time for a point in time, in UTC: a date (year, month, day) or a UTC date-time.
// Anything else (an absent value or the null marker) logs "Error: invalid date format" and gives
// libical's null time.
icaltimetype icaltimetype_from_object(const XbICValue& value, bool is_date);
icaltimetype icaltimetype_from_object(const XbICTimeOrNull& value, bool is_date);

// A DATE text "yyyyMMdd" as midnight UTC of that day, or none.
std::optional<XbICTime> date_from_text(const std::string& text);

}  // namespace xbic

// The plain values of iCalendar properties: what a libical value becomes when a calendar is read,
// and what is built back into a libical value when the tree is serialised.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A point in time, to the second.
using XbICTime = std::chrono::sys_seconds;
// A libical time inside a structured value: empty is the null marker (libical's null time).
using XbICTimeOrNull = std::optional<XbICTime>;

// libical's icaldurationtype.
struct XbICDuration {
  std::int32_t is_neg = 0;
  std::int32_t weeks = 0;
  std::int32_t days = 0;
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
  bool operator==(const XbICDuration&) const = default;
};

// libical's icalperiodtype.
struct XbICPeriod {
  XbICTimeOrNull start;
  XbICTimeOrNull end;
  XbICDuration duration;
  bool operator==(const XbICPeriod&) const = default;
};

// libical's icalreqstattype: "code" is libical's request-status code; "debug" is only ever built.
struct XbICRequestStatus {
  std::int32_t code = 0;
  std::optional<std::string> desc;
  std::optional<std::string> debug;
  bool operator==(const XbICRequestStatus&) const = default;
};

// libical's icalrecurrencetype. The lists hold libical's 16-bit entries up to its end marker; a
// list longer than libical's array keeps only what fits (one slot stays for the end marker).
struct XbICRecurrence {
  std::int32_t freq = 0;
  XbICTimeOrNull until;
  std::int32_t count = 0;
  std::int16_t interval = 0;
  std::int32_t week_start = 0;
  std::vector<std::int16_t> by_second;
  std::vector<std::int16_t> by_minute;
  std::vector<std::int16_t> by_hour;
  std::vector<std::int16_t> by_day;
  std::vector<std::int16_t> by_month_day;
  std::vector<std::int16_t> by_year_day;
  std::vector<std::int16_t> by_week_no;
  std::vector<std::int16_t> by_month;
  std::vector<std::int16_t> by_set_pos;
  std::optional<std::string> rscale;
  std::int32_t skip = 0;
  bool operator==(const XbICRecurrence&) const = default;
};

// The value of a property: absent (monostate), text, a 32-bit number (INTEGER, UTC-OFFSET
// seconds), a point in time (DATE, DATE-TIME) or one of the structured values.
using XbICValue = std::variant<std::monostate, std::string, std::int32_t, XbICTime, XbICDuration, XbICPeriod,
                               XbICRecurrence, XbICRequestStatus>;

// The value as text for descriptions and logs ("(null)" when absent).
std::string xbic_value_text(const XbICValue& value);

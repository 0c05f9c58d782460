/*
 * Converts one libical property into plain data and back. Reading starts in
 * propertyWithIcalProperty, which picks the class, copies the parameters and passes the value to
 * read_value; building starts in icalBuildProperty, which gets its value from icalBuildValue. Both
 * directions switch on the value kind, so valueKind and the type held in value have to agree: a
 * mismatch is not converted, it builds a zero, null or empty value instead. Strings and structs
 * are copied out of libical on reading, so the objects stay valid after the libical tree is freed.
 */
#include "Formats/Calendar/XbICProperty.h"

#include "Formats/Calendar/XbICTimes.h"
#include "Formats/SystemLog/VLMFormatLog.h"

#include <libical/ical.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Constructing a std::string from a null pointer is undefined, so null becomes the empty string
// here.
std::string text_of(const char* text) { return text ? std::string(text) : std::string(); }

// libical's own serialisation of a value, copied out of its ring buffer at once.
std::string value_text(const icalvalue* value) {
  // The _r call returns memory that belongs to the caller, so it is freed once copied; free
  // accepts null.
  char* text = icalvalue_as_ical_string_r(value);
  std::string result = text_of(text);
  std::free(text);
  return result;
}

// Kinds whose text icalBuildValue parses back under their own kind. Any other kind that reaches
// its end is rebuilt as ICAL_STRING_VALUE, so a kind added here changes how its text is parsed.
bool is_text_kind(int kind) {
  switch (kind) {
    case ICAL_ATTACH_VALUE: case ICAL_STATUS_VALUE: case ICAL_TRANSP_VALUE: case ICAL_STRING_VALUE:
    case ICAL_TEXT_VALUE: case ICAL_URI_VALUE: case ICAL_CLASS_VALUE: case ICAL_X_VALUE:
    case ICAL_CALADDRESS_VALUE: case ICAL_ACTION_VALUE: case ICAL_METHOD_VALUE:
      return true;
    default:
      return false;
  }
}

// libical's 16-bit arrays up to the end marker, and back (one slot always keeps the marker).
template <std::size_t N>
std::vector<std::int16_t> list_from_array(const short (&array)[N]) {
  std::vector<std::int16_t> list;
  // The bound on N comes first, so an array filled to its last slot without a marker is not read
  // past its end.
  for (std::size_t i = 0; i < N && array[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) list.push_back(array[i]);
  return list;
}

template <std::size_t N>
void array_from_list(const std::vector<std::int16_t>& list, short (&array)[N]) {
  // The array must already be filled with end markers, because none is written here. With N = 4
  // and a list of five entries, three are copied, the last two are dropped and slot 3 keeps its
  // marker.
  for (std::size_t i = 0; i < list.size() && i + 1 < N; ++i) array[i] = list[i];
}

XbICDuration duration_from(const icaldurationtype& d) {
  return {d.is_neg, static_cast<std::int32_t>(d.weeks), static_cast<std::int32_t>(d.days),
          static_cast<std::int32_t>(d.hours), static_cast<std::int32_t>(d.minutes),
          static_cast<std::int32_t>(d.seconds)};
}

// The sign lives in is_neg alone and the fields are magnitudes: minus one day and two hours is
// is_neg 1, days 1, hours 2. A negative field would wrap to a huge number in the unsigned casts.
icaldurationtype icalduration_from(const XbICDuration& d) {
  icaldurationtype result = icaldurationtype_null_duration();
  result.is_neg = d.is_neg;
  result.weeks = static_cast<unsigned>(d.weeks);
  result.days = static_cast<unsigned>(d.days);
  result.hours = static_cast<unsigned>(d.hours);
  result.minutes = static_cast<unsigned>(d.minutes);
  result.seconds = static_cast<unsigned>(d.seconds);
  return result;
}

XbICRecurrence recurrence_from(const icalrecurrencetype& r) {
  XbICRecurrence result;
  result.freq = r.freq;
  result.until = xbic::datetime_from_time_type(r.until);
  result.count = r.count;
  result.interval = r.interval;
  result.week_start = r.week_start;
  result.by_second = list_from_array(r.by_second);
  result.by_minute = list_from_array(r.by_minute);
  result.by_hour = list_from_array(r.by_hour);
  result.by_day = list_from_array(r.by_day);
  result.by_month_day = list_from_array(r.by_month_day);
  result.by_year_day = list_from_array(r.by_year_day);
  result.by_week_no = list_from_array(r.by_week_no);
  result.by_month = list_from_array(r.by_month);
  result.by_set_pos = list_from_array(r.by_set_pos);
  // The struct only points at text that libical owns, so the text is copied to outlast the value.
  if (r.rscale) result.rscale = std::string(r.rscale);
  result.skip = r.skip;
  return result;
}

// The recurrence for libical; `rscale` stays the caller's (libical copies it).
icalrecurrencetype icalrecurrence_from(const XbICRecurrence& r) {
  icalrecurrencetype result;
  // Clearing fills the by_ arrays with end markers, which array_from_list relies on; without it,
  // the slots after a short list would hold garbage.
  icalrecurrencetype_clear(&result);
  result.freq = static_cast<icalrecurrencetype_frequency>(r.freq);
  result.until = xbic::icaltimetype_from_object(r.until, false);
  result.count = r.count;
  result.interval = r.interval;
  result.week_start = static_cast<icalrecurrencetype_weekday>(r.week_start);
  array_from_list(r.by_second, result.by_second);
  array_from_list(r.by_minute, result.by_minute);
  array_from_list(r.by_hour, result.by_hour);
  array_from_list(r.by_day, result.by_day);
  array_from_list(r.by_month_day, result.by_month_day);
  array_from_list(r.by_year_day, result.by_year_day);
  array_from_list(r.by_week_no, result.by_week_no);
  array_from_list(r.by_month, result.by_month);
  array_from_list(r.by_set_pos, result.by_set_pos);
  // The pointer reaches into r's own string, so the returned struct must be used while r is alive
  // and unchanged. icalBuildValue passes it on within the same expression.
  result.rscale = r.rscale ? const_cast<char*>(r.rscale->c_str()) : nullptr;
  result.skip = static_cast<icalrecurrencetype_skip>(r.skip);
  return result;
}

// Expects a value that is not null; the caller handles a property without one. The property is
// needed besides the value because a date-time depends on its TZID parameter and on the calendar
// around it.
XbICValue read_value(icalproperty* property, const icalvalue* value, int value_kind) {
  switch (value_kind) {
    case ICAL_NO_VALUE:
      return std::monostate();
    case ICAL_DATE_VALUE:
      // The text must be eight digits that name a real day: "20240229" gives midnight UTC,
      // "20230229" gives an absent value although the value kind stays ICAL_DATE_VALUE.
      if (auto date = xbic::date_from_text(value_text(value))) return *date;
      return std::monostate();
    case ICAL_DATETIME_VALUE: {
      std::optional<std::string> tzid;
      if (icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER))
        if (const char* name = icalparameter_get_tzid(parameter)) tzid = std::string(name);
      // The parent is where the search for a VTIMEZONE starts, going upwards. A property read
      // while detached from its calendar has no parent, so a TZID the system database lacks would
      // be taken as local time.
      return xbic::datetime_from_value(icalvalue_get_datetime(value), tzid, icalproperty_get_parent(property));
    }
    case ICAL_INTEGER_VALUE:
      return std::int32_t(icalvalue_get_integer(value));
    case ICAL_UTCOFFSET_VALUE:
      // Offsets are in seconds: +0530 is 5 * 3600 + 30 * 60 = 19800, and -0500 is -18000.
      return std::int32_t(icalvalue_get_utcoffset(value));
    case ICAL_DURATION_VALUE:
      return duration_from(icalvalue_get_duration(value));
    case ICAL_PERIOD_VALUE: {
      // A period has either an end or a duration. A missing end is libical's null time and becomes
      // an absent time, which icalBuildValue turns back into the null time.
      const icalperiodtype period = icalvalue_get_period(value);
      return XbICPeriod{xbic::datetime_from_time_type(period.start), xbic::datetime_from_time_type(period.end),
                        duration_from(period.duration)};
    }
    case ICAL_RECUR_VALUE:
      return recurrence_from(icalvalue_get_recur(value));
    case ICAL_REQUESTSTATUS_VALUE: {
      const icalreqstattype status = icalvalue_get_requeststatus(value);
      XbICRequestStatus result;
      result.code = status.code;
      if (status.desc) result.desc = std::string(status.desc);
      return result;
    }
    default:
      // The text is in serialised form, so a TEXT value keeps its backslash escapes, such as "\,".
      // They are undone when icalBuildValue has libical parse the text again.
      return value_text(value);
  }
}

const std::string* text_value(const XbICValue& value) { return std::get_if<std::string>(&value); }

// A value of another type counts as 0, so a building call still gets a number.
std::int32_t number_value(const XbICValue& value) {
  if (const std::int32_t* number = std::get_if<std::int32_t>(&value)) return *number;
  return 0;
}

// The request status as libical's own text, parsed by libical, so that its texts are libical's.
icalvalue* request_status_value(const XbICValue& value) {
  const XbICRequestStatus* status = std::get_if<XbICRequestStatus>(&value);
  // Stands in when the value is of another type. It is declared at function level because status
  // may point to it until the text is made.
  const XbICRequestStatus empty;
  if (!status) status = &empty;
  icalreqstattype built;
  built.code = static_cast<icalrequeststatus>(status->code);
  // These pointers borrow from status, which outlives built; nothing here is freed through them.
  built.desc = status->desc ? status->desc->c_str() : nullptr;
  built.debug = status->debug ? status->debug->c_str() : nullptr;
  char* text = icalreqstattype_as_string_r(built);
  // No text means libical could not print the status; the null result then leaves the property
  // without a value.
  icalvalue* result = text ? icalvalue_new_from_string(ICAL_REQUESTSTATUS_VALUE, text) : nullptr;
  std::free(text);
  return result;
}

// A parameter value goes to libical without the double quotes libical wrote around it: libical
// adds them again itself, and quotes handed in become "^'" (RFC 6868) on every rebuild.
std::string unquoted(const std::string& text) {
  // The size check keeps a lone quote intact: there, front and back are the same character and
  // size() - 2 would wrap. "Sales, North" in quotes loses both of them, while a quote at one end
  // only stays.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

// Text for logs and descriptions, not for serialising. Times print as seconds since 1970 in UTC,
// so midnight on 1 January 2024 is 1704067200.
std::string xbic_value_text(const XbICValue& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "(null)"; }
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(std::int32_t number) const { return std::to_string(number); }
    std::string operator()(XbICTime time) const { return std::to_string(time.time_since_epoch().count()); }
    std::string operator()(const XbICDuration& d) const {
      return "{is_neg=" + std::to_string(d.is_neg) + ", weeks=" + std::to_string(d.weeks) + ", days=" +
             std::to_string(d.days) + ", hours=" + std::to_string(d.hours) + ", minutes=" + std::to_string(d.minutes) +
             ", seconds=" + std::to_string(d.seconds) + "}";
    }
    std::string operator()(const XbICPeriod& p) const {
      return "{start=" + time(p.start) + ", end=" + time(p.end) + ", duration=" + (*this)(p.duration) + "}";
    }
    std::string operator()(const XbICRecurrence& r) const {
      // The by_ lists, week start, rscale and skip are not printed, so two different recurrences
      // can give the same text.
      return "{freq=" + std::to_string(r.freq) + ", until=" + time(r.until) + ", count=" + std::to_string(r.count) +
             ", interval=" + std::to_string(r.interval) + "}";
    }
    std::string operator()(const XbICRequestStatus& s) const {
      return "{code=" + std::to_string(s.code) + ", desc=" + s.desc.value_or("") + "}";
    }
    static std::string time(const XbICTimeOrNull& t) {
      return t ? std::to_string(t->time_since_epoch().count()) : std::string("<null>");
    }
  };
  return std::visit(Visitor(), value);
}

// Chooses the class only and fills no field. XbICVEvent finds organizers and attendees by casting
// to XbICPerson, so a kind removed from this list would vanish from those results.
std::shared_ptr<XbICProperty> XbICProperty::propertyFactory(icalproperty* property) {
  switch (icalproperty_isa(property)) {
    case ICAL_ATTENDEE_PROPERTY: case ICAL_ORGANIZER_PROPERTY: case ICAL_OWNER_PROPERTY:
      return std::make_shared<XbICPerson>();
    default:
      return std::make_shared<XbICProperty>();
  }
}

XbICProperty::Parameters XbICProperty::parametersWithIcalProperty(icalproperty* property) {
  Parameters parameters;
  // libical keeps the position of this walk inside the property, so the loop body must not start
  // another parameter walk on the same property.
  for (icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_ANY_PARAMETER); parameter;
       parameter = icalproperty_get_next_parameter(property, ICAL_ANY_PARAMETER)) {
    char* text = icalparameter_as_ical_string_r(parameter);
    const std::string whole = text_of(text);
    std::free(text);
    // Split at the first "=" only: the value may hold "=" itself.
    const std::size_t equals = whole.find('=');
    if (equals == std::string::npos) continue;
    // A repeated parameter name keeps the last value. "X-P=a=b" is stored as name "X-P" with value
    // "a=b".
    parameters[whole.substr(0, equals)] = whole.substr(equals + 1);
  }
  return parameters;
}

std::shared_ptr<XbICProperty> XbICProperty::propertyWithIcalProperty(icalproperty* property) {
  std::shared_ptr<XbICProperty> result = propertyFactory(property);
  result->parameters = parametersWithIcalProperty(property);
  result->kind = icalproperty_isa(property);
  // The kind is the same for every X- property, so the name has to be kept for icalBuildProperty
  // to restore it.
  if (result->kind == ICAL_X_PROPERTY)
    if (const char* name = icalproperty_get_x_name(property)) result->xName = std::string(name);
  const icalvalue* value = icalproperty_get_value(property);
  result->valueKind = value ? icalvalue_isa(value) : ICAL_NO_VALUE;
  if (result->kind == ICAL_XLICERROR_PROPERTY)
    VLMFormatLog::error("Error: " + std::to_string(result->kind) + ", " + (value ? value_text(value) : std::string()));
  // Needs valueKind from above, since read_value chooses the conversion by it.
  result->value = value ? read_value(property, value, result->valueKind) : XbICValue();
  return result;
}

// Returns a new value that the caller owns, or null for a property to be built without one. The
// case is chosen by valueKind, not by what value holds, so code that replaces value with another
// type has to change valueKind too.
icalvalue* XbICProperty::icalBuildValue() const {
  switch (valueKind) {
    case ICAL_NO_VALUE:
      return nullptr;
    case ICAL_DATE_VALUE:
      return icalvalue_new_date(xbic::icaltimetype_from_object(value, true));
    case ICAL_DATETIME_VALUE:
      // The time is written in UTC whatever zone it was read in: 09:00 in Berlin in January was
      // stored as 08:00 UTC and comes out as 08:00 UTC.
      return icalvalue_new_datetime(xbic::icaltimetype_from_object(value, false));
    case ICAL_INTEGER_VALUE:
      return icalvalue_new_integer(number_value(value));
    case ICAL_UTCOFFSET_VALUE:
      return icalvalue_new_utcoffset(number_value(value));
    case ICAL_DURATION_VALUE: {
      const XbICDuration* duration = std::get_if<XbICDuration>(&value);
      return icalvalue_new_duration(icalduration_from(duration ? *duration : XbICDuration()));
    }
    case ICAL_PERIOD_VALUE: {
      const XbICPeriod* period = std::get_if<XbICPeriod>(&value);
      const XbICPeriod empty;
      if (!period) period = &empty;
      icalperiodtype built = icalperiodtype_null_period();
      built.start = xbic::icaltimetype_from_object(period->start, false);
      built.end = xbic::icaltimetype_from_object(period->end, false);
      built.duration = icalduration_from(period->duration);
      return icalvalue_new_period(built);
    }
    case ICAL_RECUR_VALUE: {
      const XbICRecurrence* recurrence = std::get_if<XbICRecurrence>(&value);
      const XbICRecurrence empty;
      return icalvalue_new_recur(icalrecurrence_from(recurrence ? *recurrence : empty));
    }
    case ICAL_REQUESTSTATUS_VALUE:
      return request_status_value(value);
    default:
      break;
  }
  // Index 0 is the absent value. Only kinds without a case of their own get here; the ones above
  // build a default value even when value is absent.
  if (value.index() == 0) return nullptr;
  const std::string* text = text_value(value);
  if (is_text_kind(valueKind)) {
    if (!text) VLMFormatLog::error("Error: unknown type");
    return icalvalue_new_from_string(static_cast<icalvalue_kind>(valueKind), text ? text->c_str() : "");
  }
  return icalvalue_new_from_string(ICAL_STRING_VALUE, text ? text->c_str() : "");
}

icalproperty* XbICProperty::icalBuildProperty() const {
  icalproperty* property = icalproperty_new(static_cast<icalproperty_kind>(kind));
  if (!property) return nullptr;
  if (xName) icalproperty_set_x_name(property, xName->c_str());
  // The property takes over the value, so it is not freed here.
  if (icalvalue* built = icalBuildValue()) icalproperty_set_value(property, built);
  // The map is sorted by name, so parameters come out in name order, not in the order they were
  // read.
  for (const auto& [name, text] : parameters) {
    // A date-time is rebuilt in UTC, which carries no TZID (RFC 5545, 3.3.5).
    if (valueKind == ICAL_DATETIME_VALUE && name == "TZID") continue;
    const std::string whole = name + "=" + unquoted(text);
    // Text that libical cannot parse as a parameter gives null, and that parameter is left out;
    // the rest are still added.
    if (icalparameter* parameter = icalparameter_new_from_string(whole.c_str()))
      icalproperty_add_parameter(property, parameter);
  }
  return property;
}

std::string XbICProperty::description() const {
  std::string params = "{";
  // params starts as "{", so a size above 1 means an entry is already there and a comma is due:
  // "{CUTYPE = ROOM, RSVP = TRUE}".
  for (const auto& [name, text] : parameters) params += (params.size() > 1 ? ", " : "") + name + " = " + text;
  params += "}";
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return std::string("<") + class_name() + ": " + address + "> Value: " + xbic_value_text(value) +
         ", Kind:" + std::to_string(kind) + ", ValueKind: " + std::to_string(valueKind) + ", Parameters: " + params;
}

std::shared_ptr<XbICProperty> XbICProperty::copy() const {
  // make_empty is virtual, so copying an XbICPerson through a base pointer gives an XbICPerson. A
  // new field has to be added to the list below and to isEqual.
  std::shared_ptr<XbICProperty> result = make_empty();
  result->kind = kind;
  result->valueKind = valueKind;
  result->value = value;
  result->parameters = parameters;
  result->xName = xName;
  return result;
}

// Parameters are compared as stored text, so a quoted value and the same value without quotes
// differ. The class of the objects is not compared.
bool XbICProperty::isEqual(const XbICProperty& other) const {
  return kind == other.kind && valueKind == other.valueKind && xName == other.xName && value == other.value &&
         parameters == other.parameters;
}

std::optional<std::string> XbICPerson::emailAddress() const {
  // The stored text is returned whole, with any "mailto:" prefix still on it.
  if (const std::string* text = std::get_if<std::string>(&value)) return *text;
  return std::nullopt;
}

std::optional<std::string> XbICPerson::name() const {
  const auto found = parameters.find("CN");
  if (found == parameters.end()) return std::nullopt;
  // The text is as libical wrote it, so a name containing a comma comes with its double quotes.
  return found->second;
}

bool XbICPerson::RSVP() const {
  const auto found = parameters.find("RSVP");
  return found != parameters.end() && (found->second == "TRUE" || found->second == "1");
}

/*
 * Keeps one account's events as JSON objects in a vector and lets callers add, list, fetch and
 * patch them. Adding checks the event, fills in missing fields and sorts the vector again by
 * start, so listing can simply walk it. One counter rises with an add or a patch and supplies the
 * new etag of both the changed event and the calendar. Listing and lookup hand out pointers and
 * references into the vector, so a later add can leave them dangling.
 */
#include "calendar/Calendar.h"

#include "core/Encoding.h"
#include "core/Http.h"

#include <algorithm>
#include <ctime>

namespace nova::google_fake {

using nlohmann::json;

// Prints the whole seconds in UTC and appends the remainder as three digits: 1709632800123 gives
// "2024-03-05T10:00:00.123Z".
std::string rfc3339(std::int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buffer[40];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buffer, static_cast<int>(ms % 1000));
  return out;
}

namespace {

const char* const response_statuses[] = {"needsAction", "declined", "tentative", "accepted"};
const char* const read_only_fields[] = {"id", "kind", "etag", "iCalUID", "created", "updated", "htmlLink", "creator"};

// Runs before add or patch stores anything, so a bad attendee leaves the calendar as it was. An
// attendee without a responseStatus passes.
void check_attendees(const json& event) {
  if (!event.contains("attendees")) return;
  if (!event["attendees"].is_array()) throw bad_request("Invalid attendees", "invalid");
  for (const auto& attendee : event["attendees"]) {
    if (!attendee.is_object()) throw bad_request("Invalid attendee", "invalid");
    if (attendee.contains("responseStatus")) {
      const auto& status = attendee["responseStatus"];
      const bool known = status.is_string() && std::any_of(std::begin(response_statuses), std::end(response_statuses),
                                                           [&](const char* s) { return status == s; });
      if (!known) throw bad_request("Invalid attendee responseStatus", "invalid");
    }
  }
}

// The key is compared as plain text: an all-day "2024-03-05" sorts before "2024-03-05T10:00:00Z"
// because it is a prefix of it. An event with neither field gets an empty key and sorts first.
std::string start_key(const json& event) {
  const auto& start = event.value("start", json::object());
  return start.value("dateTime", start.value("date", std::string()));
}

}  // namespace

bool Calendar::is_called(const std::string& calendar_id) const {
  return calendar_id == "primary" || iequals(calendar_id, owner_);
}

void Calendar::add(json event, std::int64_t now_ms) {
  if (!event.is_object() || !event.contains("iCalUID") || !event["iCalUID"].is_string()) {
    throw std::invalid_argument("a calendar event needs an iCalUID");
  }
  if (!event.contains("start") || !event.contains("end"))
    throw std::invalid_argument("a calendar event needs start and end");
  check_attendees(event);
  const std::string uid = event["iCalUID"];
  event["kind"] = "calendar#event";
  // Deriving the id from the iCalUID gives an event the same id whenever the same seed is loaded.
  if (!event.contains("id")) event["id"] = md5_hex(uid).substr(0, 26);
  event["etag"] = "\"" + std::to_string(++version_) + "\"";
  if (!event.contains("status")) event["status"] = "confirmed";
  if (!event.contains("created")) event["created"] = rfc3339(now_ms);
  if (!event.contains("updated")) event["updated"] = rfc3339(now_ms);
  if (!event.contains("creator")) event["creator"] = {{"email", owner_}};
  if (!event.contains("organizer")) event["organizer"] = {{"email", owner_}, {"self", true}};
  if (!event.contains("sequence")) event["sequence"] = 0;
  if (!event.contains("reminders")) event["reminders"] = {{"useDefault", true}};
  if (!event.contains("eventType")) event["eventType"] = "default";
  events_.push_back(std::move(event));
  // A stable sort keeps events with equal start keys in the order they were added.
  std::stable_sort(events_.begin(), events_.end(),
                   [](const json& a, const json& b) { return start_key(a) < start_key(b); });
  updated_ms_ = now_ms;
}

std::vector<const json*> Calendar::list(const std::optional<std::string>& ical_uid) const {
  std::vector<const json*> found;
  for (const auto& event : events_) {
    if (!ical_uid || event.value("iCalUID", std::string()) == *ical_uid) found.push_back(&event);
  }
  return found;
}

json& Calendar::find(const std::string& event_id) {
  for (auto& event : events_) {
    if (event.value("id", std::string()) == event_id) return event;
  }
  throw ApiError{404, "Not Found", "notFound"};
}

const json& Calendar::get(const std::string& event_id) const {
  for (const auto& event : events_) {
    if (event.value("id", std::string()) == event_id) return event;
  }
  throw ApiError{404, "Not Found", "notFound"};
}

// The body is checked before the lookup, so a malformed one is reported even for an unknown id.
// Fields are replaced whole, not merged: a new "start" holding only "date" leaves no old
// "dateTime" behind.
const json& Calendar::patch(const std::string& event_id, const json& body, std::int64_t now_ms) {
  if (!body.is_object()) throw bad_request("Invalid JSON payload received.", "invalid");
  check_attendees(body);
  json& event = find(event_id);
  for (const auto& [key, value] : body.items()) {
    if (std::any_of(std::begin(read_only_fields), std::end(read_only_fields),
                    [&](const char* f) { return key == f; })) {
      // Read-only fields are skipped without an error, so a client may send back a complete event
      // it fetched earlier.
      continue;
    }
    if (value.is_null()) {
      event.erase(key);
    } else {
      event[key] = value;
    }
  }
  event["etag"] = "\"" + std::to_string(++version_) + "\"";
  event["updated"] = rfc3339(now_ms);
  updated_ms_ = now_ms;
  return event;
}

}  // namespace nova::google_fake

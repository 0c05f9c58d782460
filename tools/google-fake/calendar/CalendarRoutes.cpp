/*
 * Serves the calendar of the account that the call is authorized for. The three handlers first
 * resolve the calendar through one helper, then leave the work to Calendar and wrap its result as
 * JSON. They read c.account without a null check, so it must be set before a handler runs.
 */
#include "calendar/CalendarRoutes.h"

#include "core/Clock.h"
#include "core/Paging.h"
#include "server/FakeState.h"

namespace nova::google_fake {

using nlohmann::json;

namespace {

Calendar& calendar_of(CallContext& c) {
  Calendar& calendar = c.account->calendar;
  if (!calendar.is_called(c.path_param("calendarId"))) throw ApiError{404, "Not Found", "notFound"};
  return calendar;
}

}  // namespace

void add_calendar_routes(Router& router, FakeState&) {
  const std::string events = "/calendar/v3/calendars/{calendarId}/events";

  // Without an iCalUID parameter the whole calendar is listed. The etag and update time describe
  // the calendar as a whole, even when the items are filtered or paged.
  router.add("GET", events, "calendar.events.list", Access::bearer, 0, [](CallContext& c) {
    Calendar& calendar = calendar_of(c);
    const auto found = calendar.list(c.request.param("iCalUID"));
    const Page page = page_of(c.request, found.size(), 250, 2500);
    json items = json::array();
    // Copies the events into the answer, so it no longer depends on the pointers in found.
    for (std::size_t i = page.begin; i < page.end; ++i) items.push_back(*found[i]);
    json out = {{"kind", "calendar#events"},
                {"etag", calendar.etag()},
                {"summary", calendar.owner()},
                {"updated", rfc3339(calendar.updated_ms())},
                {"timeZone", "UTC"},
                {"accessRole", "owner"},
                {"defaultReminders", json::array({{{"method", "popup"}, {"minutes", 10}}})},
                {"items", items}};
    if (page.next_page_token) out["nextPageToken"] = *page.next_page_token;
    return ApiResponse::json(200, out);
  });

  router.add("GET", events + "/{eventId}", "calendar.events.get", Access::bearer, 0,
             [](CallContext& c) { return ApiResponse::json(200, calendar_of(c).get(c.path_param("eventId"))); });

  router.add("PATCH", events + "/{eventId}", "calendar.events.patch", Access::bearer, 0, [](CallContext& c) {
    Calendar& calendar = calendar_of(c);
    // The body is parsed before patch looks for the event, but after calendar_of has accepted the
    // calendar id.
    return ApiResponse::json(200, calendar.patch(c.path_param("eventId"), parse_json_body(c.request.body), now_ms()));
  });
}

}  // namespace nova::google_fake

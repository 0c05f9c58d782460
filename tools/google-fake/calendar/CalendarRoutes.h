// Google Calendar API v3: events list, get and patch on the primary calendar.
#pragma once

#include "core/Router.h"

namespace nova::google_fake {

struct FakeState;
void add_calendar_routes(Router& router, FakeState& state);

}  // namespace nova::google_fake

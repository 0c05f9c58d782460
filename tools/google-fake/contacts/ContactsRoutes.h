// The contacts feed (GData v3 in its JSON form), the contacts' photos, the avatar service and
// the user-info pictures.
#pragma once

#include "core/Router.h"

namespace nova::google_fake {

struct FakeState;
void add_contacts_routes(Router& router, FakeState& state);

}  // namespace nova::google_fake

// Google sign-in: the authorization endpoint with its consent page, the token endpoint
// (authorization-code and refresh-token grants), user info, and token checks for other servers
// (Google's tokeninfo, and RFC 7662 introspection for an IMAP server's OAuth check).
#pragma once

#include "core/Router.h"

#include <string>

namespace nova::google_fake {

struct FakeState;
void add_oauth_routes(Router& router, FakeState& state);

// True for http URLs whose host is a loopback address (127.0.0.0/8, localhost, [::1]).
bool is_loopback_redirect(const std::string& uri);

}  // namespace nova::google_fake

// A loopback port for a test server to take.
#pragma once

namespace nova::test {

// A port on 127.0.0.1 that was free a moment ago and has no listener now.
int closed_loopback_port();

}  // namespace nova::test

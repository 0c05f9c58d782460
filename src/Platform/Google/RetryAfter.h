// The Retry-After header of an answer: how long the server asks a client to wait before it
// tries again, given as a number of seconds or as an HTTP date (the preferred IMF-fixdate
// "Sun, 06 Nov 1994 08:49:37 GMT", and the obsolete RFC 850 and asctime forms every recipient
// must still read).
#pragma once

#include "Platform/Dispatch/Clock.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace nova::google {

// The wait the value asks for, measured from `now` for a date (a date already past asks for
// no wait); nothing when the value is neither form. Very large numbers of seconds saturate
// rather than overflow: callers cap the wait.
std::optional<Duration> parse_retry_after(std::string_view value, std::chrono::system_clock::time_point now);

// Gmail names the end of a rate limit in its error message instead ("User-rate limit exceeded.
// Retry after 2024-11-12T11:16:42.247Z"): the wait until that UTC time, as above.
std::optional<Duration> retry_after_in_message(std::string_view message, std::chrono::system_clock::time_point now);

}  // namespace nova::google

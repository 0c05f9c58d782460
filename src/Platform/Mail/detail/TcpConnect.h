// An outgoing TCP connection whose every wait can be broken off: name resolution and the
// connect itself poll a wake descriptor beside their own, so writing to it stops them at once.
#pragma once

#include "Platform/Mail/MailError.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

namespace nova::mail::detail {

// A connected socket in blocking mode, or the error. `wake_fd` becoming readable means
// "stop": the result is then the cancelled error.
std::variant<int, MailError> tcp_connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout,
                                         int wake_fd);

// True when `host` is an IPv4 or IPv6 address literal.
bool is_ip_literal(const std::string& host);

}  // namespace nova::mail::detail

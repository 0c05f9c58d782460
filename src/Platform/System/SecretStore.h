// Secrets kept in the desktop's Secret Service (gnome-keyring, KWallet …) through libsecret,
// under this application's id. There is no fallback: when no Secret Service can be reached the
// calls fail with SecretServiceUnavailable, and nothing is ever written in clear anywhere else.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace nova::secrets {

class SecretServiceUnavailable : public std::runtime_error {
 public:
  explicit SecretServiceUnavailable(const std::string& detail)
      : std::runtime_error("no secret service available: " + detail) {}
};

// The secret stored under `name`, or nothing when none is.
std::optional<std::string> lookup(const std::string& name);
// Stores (or replaces) the secret under `name`; `label` is what keyring managers show.
void store(const std::string& name, const std::string& label, const std::string& secret);
// Removes the secret under `name`; false when there was none.
bool clear(const std::string& name);

// A 32-byte key kept under `name`: read when it exists, else made from the system's random
// source and stored first.
std::array<std::uint8_t, 32> application_key(const std::string& name);

}  // namespace nova::secrets

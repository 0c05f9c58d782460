// A test-only setting: where the product's IMAP sessions connect instead of port 993 and which
// certificate authorities they trust instead of the system's, so that tests reach a loopback
// server with its own test CA. Nothing in the product sets it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nova::mail {

struct ImapTestOverride {
  std::optional<uint16_t> port;
  std::string ca_file;  // empty: keep the system's authorities
};

// The override in force, or nothing (the product's case).
std::optional<ImapTestOverride> imap_test_override();
// Sets the override (nothing ends it).
void set_imap_test_override(std::optional<ImapTestOverride> value);

}  // namespace nova::mail

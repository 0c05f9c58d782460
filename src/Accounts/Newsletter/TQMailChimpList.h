// The description of the mailing list a new address joins. The sign-up request carries only
// the list's `name`.
#pragma once

#include <string>
#include <vector>

struct TQMailChimpGroup {
  std::string name;
  std::vector<std::string> groupsOfInterest;
};

struct TQMailChimpList {
  bool double_optin = false;
  bool send_welcome = false;
  bool update_existing = false;
  // The list identifier.
  std::string name;
  std::vector<TQMailChimpGroup> groups;

  // The list start-up puts in force: no double opt-in, a welcome, existing members updated,
  // no groups.
  static TQMailChimpList startup_list(const std::string& list_identifier) {
    return TQMailChimpList{false, true, true, list_identifier, {}};
  }
};

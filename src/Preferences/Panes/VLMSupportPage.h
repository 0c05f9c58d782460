// Where the Support pane's page is: a user-defaults setting, empty unless set. Only https
// addresses are taken, and http ones of this machine's loopback interface (local test servers).
#pragma once

#include <optional>
#include <string>

class VLMSupportPage {
 public:
  static constexpr const char* url_key = "support_page_url";

  // The address of the setting when it is one that may be loaded; nothing otherwise (a text
  // that is set but refused logs a warning).
  static std::optional<std::string> configured_url();
  // The text as an address that may be loaded, or nothing.
  static std::optional<std::string> loadable_url(const std::string& text);
  // Whether both addresses have the same scheme, host and port (false when either is no address).
  static bool same_site(const std::string& a, const std::string& b);
};

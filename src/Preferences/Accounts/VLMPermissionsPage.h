// Where "Manage tokens" goes: the mail provider's page of app access permissions, made from the
// user-defaults setting `permissions_page_url` (an https address; its path and query are
// replaced by "/settings/security/permissions" and "pli=1"). Unset or unusable: none.
#pragma once

#include <optional>
#include <string>

class VLMPermissionsPage {
 public:
  static constexpr const char* url_key = "permissions_page_url";
  static constexpr const char* path = "/settings/security/permissions";
  static constexpr const char* query = "pli=1";

  // The page of the setting, or none.
  static std::optional<std::string> configured_url();
  // The page on the site of the text, or none when the text is no https address with a host.
  static std::optional<std::string> page_url(const std::string& text);
};

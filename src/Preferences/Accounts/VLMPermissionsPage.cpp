/*
 * Builds the permissions page's address from a setting, keeping only the host and port of the
 * configured text.
 */
#include "Preferences/Accounts/VLMPermissionsPage.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/System/UserDefaults.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

std::optional<std::string> VLMPermissionsPage::configured_url() {
  auto text = nova::UserDefaults::standard().string_for_key(url_key);
  if (!text || text->empty()) return std::nullopt;
  auto url = page_url(*text);
  if (!url) log_warn("permissions page refused: " + *text);
  return url;
}

std::optional<std::string> VLMPermissionsPage::page_url(const std::string& text) {
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  const char* host = g_uri_get_host(uri);
  std::optional<std::string> page;
  // User info is refused, not dropped: an address with a name before its host gives no page.
  if (scheme == "https" && host && *host && !g_uri_get_userinfo(uri)) {
    // g_uri_get_port gives -1 when the address names no port, and g_uri_build takes -1 as none, so
    // 8443 is kept and a missing port stays missing.
    GUri* made = g_uri_build(G_URI_FLAGS_NONE, "https", nullptr, host, g_uri_get_port(uri), path, query, nullptr);
    char* built = g_uri_to_string(made);
    page = built;
    g_free(built);
    g_uri_unref(made);
  }
  g_uri_unref(uri);
  return page;
}

/*
 * Decides which support address may be loaded and whether two addresses belong to one site. Both
 * questions go through the same parser, which reduces an address to lower-case scheme and host
 * plus an effective port. A text that does not parse, or lacks a scheme or host, counts as no
 * address, so it is neither loadable nor the same site as anything.
 */
#include "Preferences/Panes/VLMSupportPage.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/System/UserDefaults.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace {

struct SupportSite {
  std::string scheme;
  std::string host;
  int port = -1;
};

std::string support_lower(std::string text) {
  // Taking unsigned char matters: std::tolower is undefined for negative char values other than
  // EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::optional<SupportSite> support_site(const std::string& text) {
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  SupportSite site;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  // The strings belong to the GUri, so they are copied before it is released.
  if (scheme) site.scheme = support_lower(scheme);
  if (host) site.host = support_lower(host);
  site.port = g_uri_get_port(uri);
  g_uri_unref(uri);
  // GLib reports a missing port as -1. Filling in the default makes an https address without a
  // port equal to one that names 443; other schemes without a port keep -1.
  if (site.port < 0) site.port = site.scheme == "https" ? 443 : site.scheme == "http" ? 80 : -1;
  if (site.scheme.empty() || site.host.empty()) return std::nullopt;
  return site;
}

bool support_loopback(const std::string& host) {
  // The IPv6 loopback address is matched with and without brackets.
  return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

}  // namespace

std::optional<std::string> VLMSupportPage::configured_url() {
  auto text = nova::UserDefaults::standard().string_for_key(url_key);
  if (!text || text->empty()) return std::nullopt;
  auto url = loadable_url(*text);
  if (!url) log_warn("support page refused: " + *text);
  return url;
}

std::optional<std::string> VLMSupportPage::loadable_url(const std::string& text) {
  auto site = support_site(text);
  if (!site) return std::nullopt;
  // The text is returned as it was given; the lower-cased parts serve the comparison alone.
  if (site->scheme == "https" || (site->scheme == "http" && support_loopback(site->host))) return text;
  return std::nullopt;
}

// Path, query and fragment play no part, but the scheme does: the same host over http and https is
// two sites.
bool VLMSupportPage::same_site(const std::string& a, const std::string& b) {
  auto first = support_site(a);
  auto second = support_site(b);
  return first && second && first->scheme == second->scheme && first->host == second->host &&
         first->port == second->port;
}

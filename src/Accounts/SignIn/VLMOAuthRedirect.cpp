#include "Accounts/SignIn/VLMOAuthRedirect.h"

#include "Platform/Net/UrlEncoding.h"

#include <glib.h>

#include <algorithm>

namespace {

// The parsed URL, or null when the text is not one.
GUri* parse(const std::string& url) {
  return g_uri_parse(url.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr);
}

// What identifies the redirect in a URL.
struct Parts {
  std::string scheme;
  std::optional<std::string> host;  // lower case
  int port = -1;                    // the scheme's default when the URL names none
  std::string path;
};

int default_port(const std::string& scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return -1;
}

std::optional<Parts> parts_of(const std::string& url) {
  GUri* uri = parse(url);
  if (!uri) return std::nullopt;
  Parts parts;
  gchar* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
  parts.scheme = scheme;
  g_free(scheme);
  if (const char* host = g_uri_get_host(uri); host && *host) {
    gchar* lower = g_ascii_strdown(host, -1);
    parts.host = lower;
    g_free(lower);
  }
  parts.port = g_uri_get_port(uri) >= 0 ? g_uri_get_port(uri) : default_port(parts.scheme);
  parts.path = g_uri_get_path(uri);
  if (parts.host && parts.path.empty()) parts.path = "/";
  g_uri_unref(uri);
  return parts;
}

}  // namespace

bool VLMOAuthRedirect::is_url(const std::string& text) {
  GUri* uri = parse(text);
  if (!uri) return false;
  g_uri_unref(uri);
  return true;
}

bool VLMOAuthRedirect::is_redirect(const std::string& url, const std::string& redirect_url) {
  const auto target = parts_of(url);
  const auto redirect = parts_of(redirect_url);
  return target && redirect && target->scheme == redirect->scheme && target->host == redirect->host &&
         target->port == redirect->port && target->path == redirect->path;
}

bool VLMOAuthRedirect::same_origin(const std::string& url, const std::string& other) {
  const auto a = parts_of(url);
  const auto b = parts_of(other);
  return a && b && a->host && a->scheme == b->scheme && a->host == b->host && a->port == b->port;
}

std::optional<std::string> VLMOAuthRedirect::origin_prefix(const std::string& url) {
  const auto parts = parts_of(url);
  if (!parts || !parts->host || (parts->scheme != "http" && parts->scheme != "https")) return std::nullopt;
  std::string prefix = parts->scheme + "://";
  prefix += parts->host->find(':') != std::string::npos ? "[" + *parts->host + "]" : *parts->host;
  if (parts->port != default_port(parts->scheme)) prefix += ":" + std::to_string(parts->port);
  return prefix + "/";
}

std::optional<std::string> VLMOAuthRedirect::host(const std::string& url) {
  const auto parts = parts_of(url);
  return parts ? parts->host : std::nullopt;
}

VLMOAuthRedirect::Items VLMOAuthRedirect::items(const std::string& url) {
  Items items;
  GUri* uri = parse(url);
  if (!uri) return items;
  const std::string query = g_uri_get_query(uri) ? g_uri_get_query(uri) : "";
  g_uri_unref(uri);
  std::size_t start = 0;
  while (start <= query.size() && !query.empty()) {
    const auto end = std::min(query.find('&', start), query.size());
    const std::string item = query.substr(start, end - start);
    const auto equals = item.find('=');
    const std::string name = nova::net::percent_decode(item.substr(0, equals));
    std::optional<std::string> value;
    if (equals != std::string::npos) value = nova::net::percent_decode(item.substr(equals + 1));
    if (name == "code") items.code = value;
    if (name == "state") items.state = value;
    start = end + 1;
  }
  return items;
}

#include "Accounts/SignIn/VLMOAuthRedirect.h"

#include "Platform/Net/UrlEncoding.h"

#include <glib.h>

#include <algorithm>

namespace {

// The parsed URL, or null when the text is not one.
GUri* parse(const std::string& url) {
  return g_uri_parse(url.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr);
}

std::optional<std::string> host_of(GUri* uri) {
  const char* host = uri ? g_uri_get_host(uri) : nullptr;
  if (!host) return std::nullopt;
  return std::string(host);
}

}  // namespace

bool VLMOAuthRedirect::is_url(const std::string& text) {
  GUri* uri = parse(text);
  if (!uri) return false;
  g_uri_unref(uri);
  return true;
}

bool VLMOAuthRedirect::is_redirect(const std::string& url, const std::string& redirect_url) {
  GUri* target = parse(url);
  GUri* redirect = parse(redirect_url);
  const auto target_host = host_of(target);
  const auto redirect_host = host_of(redirect);
  if (target) g_uri_unref(target);
  if (redirect) g_uri_unref(redirect);
  if (target_host.has_value() == redirect_host.has_value() &&
      (!target_host || g_ascii_strcasecmp(target_host->c_str(), redirect_host->c_str()) == 0)) {
    return true;
  }
  return url.rfind("urn:", 0) == 0 && url.rfind(redirect_url, 0) == 0;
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

#include "Platform/Google/GoogleEndpoints.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace nova::google {
namespace {

std::mutex g_mutex;

std::shared_ptr<GoogleEndpoints>& current() {
  static std::shared_ptr<GoogleEndpoints> endpoints = [] {
    const char* base = std::getenv("NOVA_GOOGLE_BASE_URL");
    return std::make_shared<GoogleEndpoints>(base && *base ? GoogleEndpoints::all_at(base) : GoogleEndpoints{});
  }();
  return endpoints;
}

std::string default_port(const std::string& scheme) { return scheme == "https" ? "443" : scheme == "http" ? "80" : ""; }

}  // namespace

GoogleEndpoints GoogleEndpoints::all_at(const std::string& base_url) {
  std::string base = base_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  GoogleEndpoints endpoints;
  endpoints.gmail = endpoints.calendar = endpoints.accounts = endpoints.oauth_token = endpoints.userinfo =
      endpoints.contacts = base;
  endpoints.gmail_units_per_minute = 0;
  return endpoints;
}

GoogleEndpoints GoogleEndpoints::shared() {
  std::lock_guard lock(g_mutex);
  return *current();
}

void GoogleEndpoints::set_shared(GoogleEndpoints endpoints) {
  std::lock_guard lock(g_mutex);
  current() = std::make_shared<GoogleEndpoints>(std::move(endpoints));
}

std::string url_origin(const std::string& url) {
  size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0) return {};
  std::string scheme = url.substr(0, scheme_end);
  size_t host_start = scheme_end + 3;
  size_t host_end = url.find_first_of("/?#", host_start);
  std::string authority = url.substr(host_start, host_end == std::string::npos ? std::string::npos : host_end - host_start);
  if (authority.find('@') != std::string::npos) return {};  // user info in a URL is refused outright
  if (authority.empty()) return {};
  std::string lower = scheme + "://" + authority;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Make the port explicit so "https://a" and "https://a:443" compare equal.
  size_t colon = lower.rfind(':');
  if (colon == std::string::npos || colon < scheme_end + 3 || lower.find(']', colon) != std::string::npos) {
    lower += ":" + default_port(scheme);
  }
  return lower;
}

bool GoogleEndpoints::is_google_url(const std::string& url) const {
  std::string origin = url_origin(url);
  if (origin.empty()) return false;
  for (const std::string* host : {&gmail, &calendar, &accounts, &oauth_token, &userinfo, &contacts}) {
    if (url_origin(*host) == origin) return true;
  }
  return false;
}

}  // namespace nova::google

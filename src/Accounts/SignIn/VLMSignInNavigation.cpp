#include "Accounts/SignIn/VLMSignInNavigation.h"

#include "Accounts/SignIn/VLMOAuthRedirect.h"

#include <gio/gio.h>

namespace {

std::string scheme_of(const std::string& url) {
  const char* scheme = g_uri_peek_scheme(url.c_str());
  return scheme ? scheme : "";
}

bool is_loopback_address(const std::string& host) {
  GInetAddress* address = g_inet_address_new_from_string(host.c_str());
  if (!address) return false;
  const bool loopback = g_inet_address_get_is_loopback(address);
  g_object_unref(address);
  return loopback;
}

}  // namespace

std::optional<std::string> VLMSignInNavigation::loopback_http_base(const std::optional<std::string>& consent_url) {
  if (!consent_url || scheme_of(*consent_url) != "http") return std::nullopt;
  const auto host = VLMOAuthRedirect::host(*consent_url);
  if (!host || !is_loopback_address(*host)) return std::nullopt;
  return VLMOAuthRedirect::origin_prefix(*consent_url);
}

VLMSignInNavigation::Decision VLMSignInNavigation::decide(const Request& request,
                                                          const std::optional<std::string>& redirect_url,
                                                          const std::optional<std::string>& consent_url) {
  const std::string& url = request.url;
  const std::string scheme = scheme_of(url);
  if (redirect_url) {
    if (VLMOAuthRedirect::same_origin(url, *redirect_url) || VLMOAuthRedirect::is_redirect(url, *redirect_url)) {
      if (request.new_window || !request.main_frame) return Decision::ignore;
      return VLMOAuthRedirect::is_redirect(url, *redirect_url) ? Decision::redirect : Decision::refuse;
    }
  }
  if (request.new_window) return scheme == "https" || scheme == "http" ? Decision::browser : Decision::refuse;
  if (scheme == "https") return Decision::allow;
  if (scheme == "http") {
    const auto base = loopback_http_base(consent_url);
    return base && VLMOAuthRedirect::origin_prefix(url) == base ? Decision::allow : Decision::refuse;
  }
  // Documents a page makes for its own frames.
  if (url == "about:blank" || url == "about:srcdoc" || scheme == "data" || scheme == "blob") {
    return request.main_frame ? Decision::refuse : Decision::allow;
  }
  return Decision::refuse;
}

nova::web::LoadRules VLMSignInNavigation::load_rules(const std::optional<std::string>& redirect_url,
                                                     const std::optional<std::string>& consent_url) {
  nova::web::LoadRules rules;
  if (redirect_url) {
    if (auto held = VLMOAuthRedirect::origin_prefix(*redirect_url)) rules.held.push_back(*held);
  }
  rules.main_frame.push_back("https://");
  if (auto base = loopback_http_base(consent_url)) rules.main_frame.push_back(*base);
  return rules;
}

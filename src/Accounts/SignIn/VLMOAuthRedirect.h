// Recognising the sign-in page's redirect and reading what it brings back.
#pragma once

#include <optional>
#include <string>

struct VLMOAuthRedirect {
  // True when a navigation to `url` is the redirect to `redirect_url`: the two hosts are equal
  // (compared without regard to case; two URLs without a host count as equal), or `url` begins
  // with "urn:" and with the whole text of `redirect_url`. Any port and path count, so every
  // load aimed at the loopback host is caught.
  static bool is_redirect(const std::string& url, const std::string& redirect_url);

  // The values of the last query items named "code" and "state" of the URL itself (percent
  // escapes decoded, "+" kept); absent when there is no such item, when the last one has no
  // value, or when the text is not a URL.
  struct Items {
    std::optional<std::string> code;
    std::optional<std::string> state;
  };
  static Items items(const std::string& url);

  // True when the text is an absolute URL.
  static bool is_url(const std::string& text);
};

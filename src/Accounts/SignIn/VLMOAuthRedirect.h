// Recognising the sign-in page's redirect and reading what it brings back.
#pragma once

#include <optional>
#include <string>

struct VLMOAuthRedirect {
  // True when `url` is the redirect to `redirect_url`: the same scheme, host (compared without
  // regard to case), port (a missing one is the scheme's default) and path (an empty path of a
  // URL with a host is "/"); query and fragment may be anything. Neither URL may be unparsable,
  // and a URL with a host never matches one without.
  static bool is_redirect(const std::string& url, const std::string& redirect_url);

  // True when both URLs have a host and share scheme, host and port.
  static bool same_origin(const std::string& url, const std::string& other);

  // The beginning of every URL on the redirect's origin as WebKit writes it ("http://127.0.0.1:9004/"),
  // for an http or https redirect with a host; nothing for any other.
  static std::optional<std::string> origin_prefix(const std::string& url);

  // The host of a URL (lower case), or nothing.
  static std::optional<std::string> host(const std::string& url);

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

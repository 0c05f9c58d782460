#include "Core/Logging/VLMLog.h"

#include <glib.h>

#include <array>

namespace {

struct Rule {
  const char* pattern;
  const char* replacement;
};

// Ordered: the header rule masks the whole value, so a bearer token inside it is already gone.
constexpr std::array<Rule, 5> kRules{{
    {R"((authorization\s*[:=]\s*)[^\r\n,;]+)", R"(\1[redacted])"},
    {R"((bearer\s+)[A-Za-z0-9._~+/=-]+)", R"(\1[redacted])"},
    {R"((["']?(?:access_token|refresh_token|id_token|client_secret|code_verifier|password)["']?\s*[:=]\s*["']?)[^"'&\s,;}]+)",
     R"(\1[redacted])"},
    {R"(([?&]code=)[^&\s"']+)", R"(\1[redacted])"},
    {R"(\b(?:ya29\.[A-Za-z0-9._-]+|1//[A-Za-z0-9._-]{10,}))", "[redacted]"},
}};

// Words without which no rule can match; a line holding none of them is returned as it is.
constexpr std::array<std::string_view, 9> kMarkers{"uthorization", "UTHORIZATION", "earer", "EARER", "_token",
                                                   "secret", "code", "ya29.", "1//"};

bool may_hold_secret(std::string_view text) {
  for (std::string_view marker : kMarkers) {
    if (text.find(marker) != std::string_view::npos) return true;
  }
  return text.find("password") != std::string_view::npos || text.find("_verifier") != std::string_view::npos;
}

const std::array<GRegex*, kRules.size()>& compiled_rules() {
  static const std::array<GRegex*, kRules.size()> rules = [] {
    std::array<GRegex*, kRules.size()> out{};
    for (size_t i = 0; i < kRules.size(); ++i) {
      out[i] = g_regex_new(kRules[i].pattern, GRegexCompileFlags(G_REGEX_CASELESS | G_REGEX_OPTIMIZE | G_REGEX_RAW), GRegexMatchFlags(0), nullptr);
    }
    return out;
  }();
  return rules;
}

}  // namespace

std::string redact_secrets(std::string_view text) {
  if (!may_hold_secret(text)) return std::string(text);
  std::string current(text);
  const auto& rules = compiled_rules();
  for (size_t i = 0; i < rules.size(); ++i) {
    if (!rules[i]) continue;
    gchar* replaced = g_regex_replace(rules[i], current.data(), static_cast<gssize>(current.size()), 0,
                                      kRules[i].replacement, GRegexMatchFlags(0), nullptr);
    if (replaced) {
      current = replaced;
      g_free(replaced);
    }
  }
  return current;
}

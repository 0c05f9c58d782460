#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMRegexReplace.h"

#include <glib.h>

#include <array>

namespace {

struct Rule {
  const char* pattern;
  const char* replacement;
};

// Ordered: the header rule masks the whole value, so a bearer token inside it is already gone.
// Every rule is case-blind. An authorization code is masked only where a URL, a form or JSON puts
// one ("?code=", "&code=", a text that starts with "code=", a "code" key), so that "barcode=1" or
// "error code: 5" stay as they are.
constexpr std::array<Rule, 6> kRules{{
    {R"((authorization\s*[:=]\s*)[^\r\n,;]+)", R"(\1[redacted])"},
    {R"((bearer\s+)[A-Za-z0-9._~+/=-]+)", R"(\1[redacted])"},
    {R"((["']?(?:access_token|refresh_token|id_token|client_secret|code_verifier|password)["']?\s*[:=]\s*["']?)[^"'&\s,;}]+)",
     R"(\1[redacted])"},
    {R"(((?:^|[?&])code=)[^&\s"']+)", R"(\1[redacted])"},
    {R"((["']code["']\s*:\s*["']?)[^"'&\s,;}]+)", R"(\1[redacted])"},
    {R"(\b(?:ya29\.[A-Za-z0-9._-]+|1//[A-Za-z0-9._-]{10,}))", "[redacted]"},
}};

// Words without which no rule can match, in lower case; a line holding none of them, in any
// case, is returned as it is.
constexpr std::array<std::string_view, 8> kMarkers{"authorization", "bearer", "_token", "secret",
                                                   "code",          "password", "ya29.", "1//"};

bool contains_caseless(std::string_view text, std::string_view lower_word) {
  if (lower_word.size() > text.size()) return false;
  for (size_t at = 0; at + lower_word.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < lower_word.size() && g_ascii_tolower(text[at + i]) == lower_word[i]) ++i;
    if (i == lower_word.size()) return true;
  }
  return false;
}

bool may_hold_secret(std::string_view text) {
  for (std::string_view marker : kMarkers) {
    if (contains_caseless(text, marker)) return true;
  }
  return false;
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
    if (auto replaced = vlm_regex_replace(rules[i], current, kRules[i].replacement)) current = std::move(*replaced);
  }
  return current;
}

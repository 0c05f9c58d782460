#include "Core/Utilities/VLMCleanTag.h"

#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMRegexReplace.h"

#include <glib.h>

namespace {

bool is_utf8(std::string_view text) {
  // With a length given, GLib counts a NUL byte as invalid too.
  return text.empty() || g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

std::string remove_matches(std::string_view html, std::string_view tag, const std::string& pattern,
                           std::string_view log_tag) {
  // The pattern is compiled as UTF-8, which the engine trusts without checking: a name of other
  // bytes (or with a NUL, which would also cut the pattern short) is refused before it gets there.
  if (!is_utf8(tag)) {
    log_error(std::string(log_tag) + "the tag name is not valid UTF-8");
    return std::string(html);
  }
  // GRegex works on UTF-8 and does not check its subject; text that is not valid UTF-8 is
  // matched byte by byte instead, which the ASCII patterns here handle the same way.
  int flags = G_REGEX_CASELESS | G_REGEX_DOTALL;
  if (!is_utf8(html)) flags |= G_REGEX_RAW;

  GError* error = nullptr;
  GRegex* regex = g_regex_new(pattern.c_str(), static_cast<GRegexCompileFlags>(flags),
                              static_cast<GRegexMatchFlags>(0), &error);
  if (!regex) {
    log_error(std::string(log_tag) + (error ? error->message : "invalid pattern"));
    g_clear_error(&error);
    return std::string(html);
  }
  std::optional<std::string> replaced = vlm_regex_replace(regex, html, "", &error);
  g_regex_unref(regex);
  if (!replaced) {
    log_error(std::string(log_tag) + (error ? error->message : "replace failed"));
    g_clear_error(&error);
    return std::string(html);
  }
  return std::move(*replaced);
}

}  // namespace

std::string clean_tag(std::string_view html, std::string_view tag) {
  std::string name(tag);
  return remove_matches(html, tag, "<" + name + "[^>]*>", "clean_tag ");
}

std::string clean_tag_till_closure(std::string_view html, std::string_view tag) {
  std::string name(tag);
  return remove_matches(html, tag, "<" + name + "[^>]*>.+?</" + name + ">", "clean_tag_till_closure ");
}

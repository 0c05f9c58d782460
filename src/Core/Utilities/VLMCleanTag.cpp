#include "Core/Utilities/VLMCleanTag.h"

#include "Core/Logging/VLMLog.h"

#include <glib.h>

namespace {

std::string remove_matches(std::string_view html, const std::string& pattern, std::string_view log_tag) {
  // GRegex works on UTF-8 and does not check its subject; text that is not valid UTF-8 is
  // matched byte by byte instead, which the ASCII patterns here handle the same way.
  int flags = G_REGEX_CASELESS | G_REGEX_DOTALL;
  if (!g_utf8_validate(html.data(), static_cast<gssize>(html.size()), nullptr)) flags |= G_REGEX_RAW;

  GError* error = nullptr;
  GRegex* regex = g_regex_new(pattern.c_str(), static_cast<GRegexCompileFlags>(flags),
                              static_cast<GRegexMatchFlags>(0), &error);
  if (!regex) {
    log_error(std::string(log_tag) + (error ? error->message : "invalid pattern"));
    g_clear_error(&error);
    return std::string(html);
  }
  gchar* replaced = g_regex_replace_literal(regex, html.data(), static_cast<gssize>(html.size()), 0, "",
                                            static_cast<GRegexMatchFlags>(0), &error);
  g_regex_unref(regex);
  if (!replaced) {
    log_error(std::string(log_tag) + (error ? error->message : "replace failed"));
    g_clear_error(&error);
    return std::string(html);
  }
  std::string result(replaced);
  g_free(replaced);
  return result;
}

}  // namespace

std::string clean_tag(std::string_view html, std::string_view tag) {
  std::string name(tag);
  return remove_matches(html, "<" + name + "[^>]*>", "clean_tag ");
}

std::string clean_tag_till_closure(std::string_view html, std::string_view tag) {
  std::string name(tag);
  return remove_matches(html, "<" + name + "[^>]*>.+?</" + name + ">", "clean_tag_till_closure ");
}

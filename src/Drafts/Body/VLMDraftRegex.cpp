/*
 * Searches and replaces text in draft HTML. first_groups collects group 1 of the matches of a
 * regular expression, and replace_every swaps literal text in place. An empty list from
 * first_groups means that nothing matched, while nullopt means that the expression failed to
 * compile or run, which is logged under the caller's tag.
 */
#include "Drafts/Body/VLMDraftRegex.h"

#include "Core/Logging/VLMLog.h"

#include <glib.h>

namespace {

void log_regex_failure(std::string_view log_tag, GError* error) {
  log_error(std::string(log_tag) + (error ? error->message : "failed"));
}

}  // namespace

namespace vlm_draft_regex {

std::optional<std::vector<std::string>> first_groups(std::string_view text, const std::string& pattern,
                                                     std::string_view log_tag, bool first_only) {
  int flags = G_REGEX_CASELESS | G_REGEX_DOTALL;
  // GRegex trusts its subject to be UTF-8; other bytes are matched one by one instead.
  if (!text.empty() && !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) flags |= G_REGEX_RAW;
  GError* error = nullptr;
  GRegex* regex = g_regex_new(pattern.c_str(), static_cast<GRegexCompileFlags>(flags),
                              static_cast<GRegexMatchFlags>(0), &error);
  if (!regex) {
    log_regex_failure(log_tag, error);
    g_clear_error(&error);
    return std::nullopt;
  }
  std::vector<std::string> groups;
  GMatchInfo* match = nullptr;
  g_regex_match_full(regex, text.data(), static_cast<gssize>(text.size()), 0, static_cast<GRegexMatchFlags>(0), &match,
                     &error);
  // An error in a later match ends the loop, and the groups found so far are dropped below.
  while (!error && g_match_info_matches(match)) {
    gint start = -1;
    gint end = -1;
    // A match in which group 1 took no part still adds an empty entry, so entries and matches stay
    // in step.
    if (g_match_info_fetch_pos(match, 1, &start, &end) && start >= 0)
      groups.emplace_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    else
      groups.emplace_back();
    if (first_only) break;
    g_match_info_next(match, &error);
  }
  g_match_info_free(match);
  g_regex_unref(regex);
  if (error) {
    log_regex_failure(log_tag, error);
    g_clear_error(&error);
    return std::nullopt;
  }
  return groups;
}

void replace_every(std::string& text, std::string_view find, std::string_view replace) {
  // An empty find would match at every offset, and the loop would not end.
  if (find.empty()) return;
  std::size_t at = 0;
  while ((at = text.find(find, at)) != std::string::npos) {
    text.replace(at, find.size(), replace);
    // Going on after the inserted text keeps a replacement that contains find from being matched
    // again. A match formed across a removal is left alone: taking "ab" out of "aabb" leaves "ab".
    at += replace.size();
  }
}

}  // namespace vlm_draft_regex

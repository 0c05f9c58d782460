/*
 * Walks the matches from left to right and builds the result from two kinds of pieces: the text
 * between matches, copied by offset, and the expanded replacement. The tail after the last match,
 * or the whole text when nothing matched, is added at the end. A failure at a later match discards
 * the partial result.
 */
#include "Core/Utilities/VLMRegexReplace.h"

namespace {

void append_group(std::string& out, const GMatchInfo* match, std::string_view text, int group) {
  gint start = -1;
  gint end = -1;
  // A group that took no part in the match has start -1 and adds nothing.
  if (g_match_info_fetch_pos(match, group, &start, &end) && start >= 0 && end >= start) {
    out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
  }
}

void append_replacement(std::string& out, const GMatchInfo* match, std::string_view text, std::string_view replacement) {
  for (size_t i = 0; i < replacement.size(); ++i) {
    const char c = replacement[i];
    // Only one digit is read: "\12" is group 1 followed by a plain "2".
    if (c == '\\' && i + 1 < replacement.size() && replacement[i + 1] >= '0' && replacement[i + 1] <= '9') {
      append_group(out, match, text, replacement[i + 1] - '0');
      ++i;
    } else {
      out += c;
    }
  }
}

}  // namespace

std::optional<std::string> vlm_regex_replace(const GRegex* regex, std::string_view text, std::string_view replacement,
                                             GError** error) {
  GMatchInfo* match = nullptr;
  GError* failure = nullptr;
  std::string out;
  size_t copied = 0;  // the text before this offset is in `out` already
  // An empty view may hold a null pointer, which GLib does not accept as a subject.
  const char* subject = text.empty() ? "" : text.data();
  bool matched =
      g_regex_match_full(regex, subject, static_cast<gssize>(text.size()), 0, GRegexMatchFlags(0), &match, &failure);
  while (matched) {
    gint start = -1;
    gint end = -1;
    g_match_info_fetch_pos(match, 0, &start, &end);
    out.append(text.substr(copied, static_cast<size_t>(start) - copied));
    append_replacement(out, match, text, replacement);
    copied = static_cast<size_t>(end);
    matched = g_match_info_next(match, &failure);
  }
  g_match_info_free(match);
  if (failure) {
    if (error) {
      g_propagate_error(error, failure);
    } else {
      g_error_free(failure);
    }
    return std::nullopt;
  }
  out.append(text.substr(copied));
  return out;
}

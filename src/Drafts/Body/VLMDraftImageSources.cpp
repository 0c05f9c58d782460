/*
 * Puts quotes around unquoted cid sources of img tags. The sources are read from the original html
 * while the replacements build up in a copy, and a failed regex returns the original unchanged.
 */
#include "Drafts/Body/VLMDraftHtmlUtility.h"
#include "Drafts/Body/VLMDraftRegex.h"

#include <set>

namespace {

// An already quoted value starts with its quote and so fails this test.
bool starts_with_cid(std::string_view value) {
  if (value.size() < 3) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(value[0]) == 'c' && lower(value[1]) == 'i' && lower(value[2]) == 'd';
}

}  // namespace

std::string VLMDraftHtmlUtility::quote_image_sources(const std::string& html) {
  const std::optional<std::vector<std::string>> images =
      vlm_draft_regex::first_groups(html, "<img([^>]+)>", "regex img fail ");
  if (!images) return html;
  std::string quoted = html;
  std::set<std::string> done;  // a source named twice is quoted once
  for (const std::string& attributes : *images) {
    const std::optional<std::vector<std::string>> source =
        vlm_draft_regex::first_groups(attributes, "src\\s*=\\s*([^ ]+)", "regex sub img fail ", true);
    if (!source) return html;
    if (source->empty()) continue;
    const std::string& value = source->front();
    // A repeated value must be skipped: replace_every has already quoted every occurrence, and
    // another pass would give ""cid:1"".
    if (!starts_with_cid(value) || !done.insert(value).second) continue;
    // The value runs up to the next space, so it may already carry a closing quote.
    vlm_draft_regex::replace_every(quoted, value, "\"" + value + (value.ends_with('"') ? "" : "\""));
  }
  return quoted;
}

// The text searches of draft bodies: regular expressions through GRegex, case-insensitive, the dot
// matching line ends (as clean_tag compiles its patterns), and plain replacement.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlm_draft_regex {

// Group 1 of every match of `pattern` in `text`, in order (of the first match only when
// `first_only`). Nothing when the pattern cannot be built or matching fails: logged at error
// level as `log_tag` followed by the error.
std::optional<std::vector<std::string>> first_groups(std::string_view text, const std::string& pattern,
                                                     std::string_view log_tag, bool first_only = false);

// Every occurrence of `find`, left to right, replaced (a replacement is not searched again).
void replace_every(std::string& text, std::string_view find, std::string_view replace);

}  // namespace vlm_draft_regex

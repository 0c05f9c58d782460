/*
 * Tests whether a subject starts with a known reply or forward prefix. Each list entry is expanded
 * into its spellings, and these are compared in lower case with the start of the lower-cased
 * subject.
 */
#include "Actions/Subjects/VLMSubjectPrefixes.h"

#include "Formats/Text/VLMMailText.h"

#include <algorithm>

namespace VLMSubjectPrefixes {

const std::vector<std::string>& forward_prefixes() {
  static const std::vector<std::string> prefixes = {
      "fw:", "fwd:", "vs:", "doorst:", "vl:",  "tr:",  "wg:", "πρθ:",  "i:",
      "fs:", "trs:", "vb:", "rv:",     "enc:", "pd:",  "İlt:", "aw:", "הועבר:",
  };
  return prefixes;
}

const std::vector<std::string>& reply_prefixes() {
  static const std::vector<std::string> prefixes = {
      "re:", "ris:", "關於/关于:", "antw:", "vs:", "aw:", "απ:", "σχετ:", "תגובה:",
      "vá:", "r:",   "rif:",       "sv:",   "bls:", "sv:", "odp:", "ynt:",
  };
  return prefixes;
}

namespace {

// The spellings an entry stands for: "a/b:" is "a:" and "b:"; any other entry is itself.
std::vector<std::string> spellings(const std::string& entry) {
  const std::size_t colon = entry.rfind(':');
  // Without a slash, find returns npos, which is greater than any colon position, so this one test
  // covers both a missing slash and a slash after the colon.
  if (colon == std::string::npos || entry.find('/') > colon) return {entry};
  std::vector<std::string> out;
  const std::string_view names = std::string_view(entry).substr(0, colon);
  const std::string_view tail = std::string_view(entry).substr(colon);
  std::size_t start = 0;
  // For "a/b:" names is "a/b": start 0 finds the slash at 1 and gives "a:", start 2 finds none,
  // uses the end at 3 and gives "b:", and start 4 ends the loop.
  while (start <= names.size()) {
    const std::size_t slash = std::min(names.find('/', start), names.size());
    // Empty names are dropped, so "a//b:" gives no bare ":" that would match a subject starting
    // with a colon.
    if (slash > start) out.push_back(std::string(names.substr(start, slash - start)) + std::string(tail));
    start = slash + 1;
  }
  return out;
}

}  // namespace

bool begins_with_prefix(std::string_view subject, const std::vector<std::string>& prefixes) {
  const std::string lower = vlm_lower_case(subject);
  for (const std::string& entry : prefixes) {
    for (const std::string& spelling : spellings(entry)) {
      // The colon is part of the comparison, so "r:" matches "R: plan" but not "Report"; no blank
      // is needed after it.
      if (lower.starts_with(vlm_lower_case(spelling))) return true;
    }
  }
  return false;
}

}  // namespace VLMSubjectPrefixes

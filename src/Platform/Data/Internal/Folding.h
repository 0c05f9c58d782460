// Folding of texts for case- and accent-blind comparisons: the stored shadow columns and the
// query arguments go through the same function, so both sides always agree.
#pragma once

#include <string>
#include <string_view>

namespace nova::data::detail {

enum FoldMode : unsigned {
  fold_none = 0,
  fold_case = 1,        // Unicode case folding ("Straße" and "STRASSE" meet)
  fold_diacritics = 2,  // combining marks removed after canonical decomposition ("é" → "e")
  fold_both = 3,
};

// The folded text in NFC form; invalid UTF-8 is repaired first.
std::string fold_text(std::string_view text, unsigned mode);

}  // namespace nova::data::detail

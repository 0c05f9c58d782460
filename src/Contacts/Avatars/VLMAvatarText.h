// The text rules of the initials avatars, by Unicode's tables (ICU), independent of the locale.
#pragma once

#include <string>

// The text without Unicode punctuation (the general categories P*) at either end.
std::string vlm_trim_punctuation(const std::string& text);
// The first user-perceived character (extended grapheme cluster): "é" written with a combining
// accent and an emoji with its modifiers stay whole. Empty for an empty text.
std::string vlm_first_character(const std::string& text);
// Unicode's default upper-case mapping.
std::string vlm_upper_case(const std::string& text);

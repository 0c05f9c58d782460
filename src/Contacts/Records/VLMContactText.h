// How contact texts are compared: white space trimmed at both ends and Unicode's default
// (locale-independent) lower-case mapping. White space here is the tab and the space
// separators (the blank, the no-break space and the other Zs characters), not line breaks.
#pragma once

#include <string>

// The text without white space at either end.
std::string vlm_trim_white_space(const std::string& text);
// The text lower-cased; text that is not UTF-8 keeps its bytes with ASCII letters lower-cased.
std::string vlm_lower_case(const std::string& text);
// A mail as contacts key it: lower-case(trim(mail)).
std::string vlm_normalised_mail(const std::string& mail);

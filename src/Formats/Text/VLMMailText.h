// The text rules that mail addresses and attachment names are read with: white space is the
// blank, the tab and the other Unicode space separators (never a line break), and lower case is
// Unicode's default mapping (ICU's root locale), whatever the user's language.
#pragma once

#include <string>
#include <string_view>

// The text without white space at either end.
std::string vlm_trim_white_space(std::string_view text);
// The text without line breaks (LF, CR and the other Unicode newlines) at either end.
std::string vlm_trim_newlines(std::string_view text);
// The lower-cased text; ill-formed UTF-8 bytes become U+FFFD.
std::string vlm_lower_case(std::string_view text);
// Every `from` character replaced by `to`.
std::string vlm_replace_all(std::string_view text, char from, char to);
// The text with every control character (U+0000 to U+001F, U+007F to U+009F: CR, LF, tab and the
// others) replaced by a blank, as texts must be before they become header fields.
std::string vlm_blank_control_characters(std::string_view text);
// The text with every `removed` character dropped.
std::string vlm_remove_all(std::string_view text, std::string_view removed);
// The last component of a slash-separated path ("a/b/" gives "b"; "/" stays "/").
std::string vlm_last_path_component(std::string_view path);
// The extension of a file name without its dot ("" when it has none): "a.tar.gz" gives "gz".
std::string vlm_path_extension(std::string_view name);

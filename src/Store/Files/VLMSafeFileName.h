// Turns a name that came from outside (an attachment's file name in a mail) into exactly one
// file-name component that cannot leave its folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Longest component most Linux file systems accept, in bytes.
inline constexpr std::size_t vlm_max_file_name_bytes = 255;

// Path separators and control characters become "_"; a result that is empty, "." or ".." gives
// `fallback`; a longer name is cut to `vlm_max_file_name_bytes` on a UTF-8 character boundary.
// The same input always gives the same output.
std::string vlm_safe_file_name(std::string_view name, std::string_view fallback);

// Replacement of regular-expression matches in a text of known length. GLib's own replace
// functions hand back a NUL-terminated string, so a NUL byte in the text cut the result short;
// this one keeps every byte that no match covers.
#pragma once

#include <glib.h>

#include <optional>
#include <string>
#include <string_view>

// Replaces every match of `regex` in `text` with `replacement`, in which "\1" to "\9" stand for
// the groups of the match and "\0" for the whole match (any other backslash is kept as it is).
// Gives nothing, with `error` set when one is given, when matching fails.
std::optional<std::string> vlm_regex_replace(const GRegex* regex, std::string_view text, std::string_view replacement,
                                             GError** error = nullptr);

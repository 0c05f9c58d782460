// Removal of HTML tags by regular expression (case-insensitive, the dot matching line ends).
// The tag name is a fixed name chosen by the caller ("img", "style"), put into the pattern as is;
// a name that is not valid UTF-8 makes a pattern that cannot be built. NUL bytes of the HTML are
// kept like any other.
#pragma once

#include <string>
#include <string_view>

// Removes every opening tag of that name: "<" + tag + "[^>]*>". A pattern that cannot be built
// logs "clean_tag " with the error and gives the HTML unchanged.
std::string clean_tag(std::string_view html, std::string_view tag);

// Removes every element of that name with its content: "<" + tag + "[^>]*>.+?</" + tag + ">"
// (shortest content, at least one character, so an empty element stays). A pattern that cannot
// be built logs "clean_tag_till_closure " with the error and gives the HTML unchanged.
std::string clean_tag_till_closure(std::string_view html, std::string_view tag);

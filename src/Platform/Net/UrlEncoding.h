// Percent-encoding of URL query values and the building of query strings.
#pragma once

#include "Platform/Net/HttpTypes.h"

#include <string>
#include <string_view>

namespace nova::net {

// Encodes every byte but the unreserved ones (letters, digits, "-", ".", "_", "~"), so that
// "&", "+", "=", "/", "?" and blanks inside a value can never change the query's structure.
std::string percent_encode(std::string_view value);
// Decodes %XX escapes (and "+" as a blank when `plus_is_space`); malformed escapes stay as they are.
std::string percent_decode(std::string_view text, bool plus_is_space = false);

// "a=1&b=x%20y" from name/value pairs, names and values encoded.
std::string query_string(const HeaderList& parameters);

}  // namespace nova::net

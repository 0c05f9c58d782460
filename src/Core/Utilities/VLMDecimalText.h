// Numbers in cache keys: the shortest decimal form that reads back as the same number, with at
// least one digit after the point (64 is "64.0", 13.5 is "13.5"). Independent of the C locale.
#pragma once

#include <string>

std::string shortest_decimal_text(double value);

// Checks a TNEF stream before libytnef parses it, for what libytnef itself does not check.
#pragma once

#include <string_view>

namespace LibytnefStreamCheck {

// 0 when libytnef may parse the bytes, else the negative error its parser would give.
int check(std::string_view stream);

}  // namespace LibytnefStreamCheck

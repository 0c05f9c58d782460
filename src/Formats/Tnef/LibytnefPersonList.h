// A person list of an Outlook item ("Ann; Bob;"): the pieces between ";", each without its
// leading blanks (trailing blanks stay), an empty piece too. A value of fewer than 2 bytes (at
// most its terminating NUL) holds no list.
#pragma once

#include "Formats/Tnef/LibytnefApi.h"

#include <string>
#include <vector>

namespace LibytnefPersonList {

// The pieces, read as Windows-1252 up to the value's first NUL; none when they do not decode.
std::vector<std::string> pieces(const variableLength& value);

}  // namespace LibytnefPersonList

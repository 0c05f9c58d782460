// The attributes of size 0 of a TNEF stream, which libytnef does not take: its parser ends at
// the first one ("Field with size of 0") and gives an error for the whole stream, where other
// readers skip it. The data attribute of an empty attached file is one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace LibytnefEmptyFields {

struct Stripped {
  // The stream without its attributes of size 0. From an attribute that does not fit in the
  // stream on, the rest stands as it is (LibytnefStreamCheck refuses it).
  std::string stream;
  // The attachments (0 for the first) whose data attribute was of size 0, in order: empty files.
  std::vector<std::size_t> emptyFiles;
};

Stripped strip(std::string_view stream);

}  // namespace LibytnefEmptyFields

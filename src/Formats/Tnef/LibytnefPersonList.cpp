#include "Formats/Tnef/LibytnefPersonList.h"

#include "Formats/Tnef/LibytnefProperties.h"

namespace LibytnefPersonList {

std::vector<std::string> pieces(const variableLength& value) {
  const std::string_view bytes = LibytnefProperties::bytes(value);
  if (bytes.size() < 2) return {};
  const auto text = LibytnefProperties::windows1252(LibytnefProperties::untilNul(bytes));
  if (!text) return {};
  std::vector<std::string> list;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text->find(';', start);
    std::string piece = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
    piece.erase(0, piece.find_first_not_of(' '));
    list.push_back(std::move(piece));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return list;
}

}  // namespace LibytnefPersonList

// Reading test streams and looking at their items.
#pragma once

#include "Formats/Tnef/LibytnefHelper.h"

#include <memory>
#include <string>
#include <vector>

namespace nova::test {

inline std::vector<std::string> item_names(const LibytnefHelper& reader) {
  std::vector<std::string> names;
  for (const auto& item : reader.fileItems()) names.push_back(item->fileName());
  return names;
}

// The text of the only item of a stream (a nested item's iCalendar or vCard text).
inline std::string only_item_text(const std::string& stream) {
  const auto reader = LibytnefHelper::initWithData(stream);
  if (reader->fileItems().size() != 1) return "<" + std::to_string(reader->fileItems().size()) + " items>";
  return reader->fileItems().front()->fileData();
}

}  // namespace nova::test

// libFuzzer target of the TNEF reader: every input is read as a TNEF stream and every item it
// gives is asked for its name, size, size text and data. A crash, a sanitizer report or a leak
// is a finding.
#include "Formats/SystemLog/VLMFormatLog.h"
#include "Formats/Tnef/LibytnefHelper.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Most inputs are no TNEF stream or an ordinary note: their lines go nowhere.
  static const bool quiet = (VLMFormatLog::redirect([](std::string_view) {}), true);
  (void)quiet;

  const auto reader = LibytnefHelper::initWithData(std::string_view(reinterpret_cast<const char*>(data), size));
  std::size_t total = 0;
  for (const auto& item : reader->fileItems()) {
    total += item->fileName().size() + item->fileSizeAsString().size() + item->fileData().size();
    total += static_cast<std::size_t>(item->fileSize());
  }
  return total == 0 ? 0 : 0;
}

// libFuzzer target of the TNEF reader: every input is read as a TNEF stream and every item it
// gives is asked for its name, size, size text and data. A crash, a sanitizer report, a leak, or
// a line libytnef writes to standard output (which the reader must never let it do) is a finding.
#include "Formats/SystemLog/VLMFormatLog.h"
#include "Formats/Tnef/LibytnefHelper.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Standard output goes to a scratch file, emptied after every input.
int standard_output_file() {
  std::fflush(stdout);
  std::FILE* file = std::tmpfile();
  if (!file) std::abort();
  dup2(fileno(file), 1);
  return 1;
}

void check_standard_output() {
  std::fflush(stdout);
  const off_t written = lseek(1, 0, SEEK_CUR);
  if (written <= 0) return;
  std::string text(static_cast<std::size_t>(written), '\0');
  (void)pread(1, text.data(), text.size(), 0);
  std::fprintf(stderr, "the reader let libytnef write to standard output: %s\n", text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Most inputs are no TNEF stream or an ordinary note: their lines go nowhere.
  static const bool quiet = (VLMFormatLog::redirect([](std::string_view) {}), true);
  static const int output = standard_output_file();
  (void)quiet;
  (void)output;

  {
    const auto reader = LibytnefHelper::initWithData(std::string_view(reinterpret_cast<const char*>(data), size));
    std::size_t total = 0;
    for (const auto& item : reader->fileItems()) {
      total += item->fileName().size() + item->fileSizeAsString().size() + item->fileData().size();
      total += static_cast<std::size_t>(item->fileSize());
    }
    (void)total;
  }
  check_standard_output();
  return 0;
}

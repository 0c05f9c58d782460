/*
 * Measures files and finds free file names by asking the file system directly, keeping no state of
 * its own.
 */
#include "Core/Utilities/VLMFileUrls.h"

#include "Core/Logging/VLMLog.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

int64_t log_failure(const fs::path& file, const std::string& reason) {
  log_error("file_size " + reason + " (" + file.string() + ")");
  return 0;
}

// symlink_status looks at the link itself, so a link whose target is gone still counts as taken.
bool something_exists(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

}  // namespace

int64_t url_file_size(const fs::path& file) {
  std::error_code error;
  uintmax_t size = fs::file_size(file, error);
  if (error) return log_failure(file, error.message());
  if (size != 0) return static_cast<int64_t>(size);

  // A size of 0 may be a truly empty file or one that does not report its length, so the bytes are
  // counted.
  std::ifstream in(file, std::ios::binary);
  if (!in) return log_failure(file, "cannot read the file");
  int64_t length = 0;
  // The last read usually falls short and fails the stream, so the loop also looks at gcount:
  // 70000 bytes count as 65536 and then 4464.
  char buffer[64 * 1024];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) length += in.gcount();
  if (in.bad()) return log_failure(file, "cannot read the file");
  return length;
}

fs::path unique_file_url(const fs::path& file) {
  if (!something_exists(file)) return file;
  const fs::path folder = file.parent_path();
  const std::string base = file.stem().string();
  const std::string extension = file.extension().string();  // with its dot, or empty
  for (unsigned long n = 1;; ++n) {
    fs::path candidate = folder / (base + "_" + std::to_string(n) + extension);
    if (!something_exists(candidate)) return candidate;
  }
}

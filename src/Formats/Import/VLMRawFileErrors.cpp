#include "Formats/Import/VLMRawFileErrors.h"

#include <cerrno>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

VLMError vlm_import_file_error(const std::error_code& code, const fs::path& path) {
  return VLMError::foreign("std::filesystem", code.value(), code.message() + ": " + path.string());
}

std::string vlm_import_read_file(const fs::path& path) {
  std::error_code code;
  if (fs::is_directory(path, code)) throw vlm_import_file_error(std::make_error_code(std::errc::is_a_directory), path);
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw vlm_import_file_error(std::error_code(errno ? errno : EIO, std::generic_category()), path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw vlm_import_file_error(std::make_error_code(std::errc::io_error), path);
  return bytes;
}

void vlm_import_write_file(const fs::path& path, std::string_view data) {
  std::error_code code;
  fs::create_directories(path.parent_path(), code);
  if (code) throw vlm_import_file_error(code, path.parent_path());
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw vlm_import_file_error(std::error_code(errno ? errno : EIO, std::generic_category()), path);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  if (!out) throw vlm_import_file_error(std::make_error_code(std::errc::io_error), path);
}

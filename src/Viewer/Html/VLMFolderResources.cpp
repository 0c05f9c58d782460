/*
 * Serves resources from a plain folder on disk: a file name is checked, joined to the folder and,
 * when a regular file is there, read whole as bytes. No text is kept between calls, so a changed
 * file shows on the next read.
 */
#include "Core/Errors/VLMError.h"
#include "Viewer/Html/VLMResourceSource.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

class FolderResources final : public VLMResourceSource {
 public:
  explicit FolderResources(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::optional<std::string> read(const std::string& file_name) const override {
    const std::optional<std::string> path = locate(file_name);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Tests the input stream, not the output: an empty file sets the fail bit on `bytes` alone and
    // gives an empty text, while a failed open throws.
    if (!in) throw VLMError::foreign("std::filesystem", errno, std::strerror(errno) + std::string(": ") + *path);
    return std::move(bytes).str();
  }

  std::optional<std::string> locate(const std::string& file_name) const override {
    // A file name, never a path that could leave the folder.
    if (file_name.empty() || file_name.find('/') != std::string::npos || file_name == "." || file_name == "..")
      return std::nullopt;
    const std::filesystem::path path = folder_ / file_name;
    std::error_code ignored;
    // The error_code form makes a failed lookup count as no file instead of throwing.
    if (!std::filesystem::is_regular_file(path, ignored)) return std::nullopt;
    return path.string();
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

std::unique_ptr<VLMResourceSource> vlm_folder_resources(std::filesystem::path folder) {
  return std::make_unique<FolderResources>(std::move(folder));
}

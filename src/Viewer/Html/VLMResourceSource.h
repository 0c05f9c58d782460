// Where the template manager finds its resources by file name: the files of Resources/Viewer
// compiled into the program, or (for tests) the files of one folder.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class VLMResourceSource {
 public:
  virtual ~VLMResourceSource() = default;

  // The bytes of the resource with that file name (extension included); nothing when there is
  // none. Throws VLMError when it exists but cannot be read.
  virtual std::optional<std::string> read(const std::string& file_name) const = 0;
  // Where the resource is (a path inside the bundle, or a file path); nothing when there is none.
  virtual std::optional<std::string> locate(const std::string& file_name) const = 0;
};

// The resources compiled into the program, found by file name wherever they lie in
// Resources/Viewer (file names are unique there).
std::unique_ptr<VLMResourceSource> vlm_bundle_resources();
// The files directly inside `folder`.
std::unique_ptr<VLMResourceSource> vlm_folder_resources(std::filesystem::path folder);

// An avatar image with the path of the file it was read from or written to.
#pragma once

#include "Core/Caches/VLMImage.h"

#include <filesystem>
#include <memory>

struct VLMImagePath {
  std::shared_ptr<const VLMImage> image;
  std::filesystem::path path;
};

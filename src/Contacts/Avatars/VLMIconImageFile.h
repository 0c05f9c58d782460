// Reading the avatar files of the icon folder.
#pragma once

#include "Core/Caches/VLMImage.h"

#include <filesystem>
#include <memory>

// The image a file holds; null when the file is missing or unreadable, or holds no image of at
// least one pixel by one.
std::shared_ptr<const VLMImage> vlm_read_icon_image(const std::filesystem::path& file);

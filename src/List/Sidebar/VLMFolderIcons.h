// The folder icons of the application's images as pixels, decoded once per name and kept.
// Main thread only.
#pragma once

#include "Core/Caches/VLMImage.h"

#include <memory>
#include <string>

// The image "Images/<name>" (PNG or SVG) at its own pixel size; null when there is none.
std::shared_ptr<const VLMImage> vlm_folder_icon(const std::string& name);

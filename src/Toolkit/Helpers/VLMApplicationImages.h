// The application's own images (its resources' "Images/<name>", PNG or SVG) as pixels, decoded
// once per name and kept. Main thread only.
#pragma once

#include "Core/Caches/VLMImage.h"

#include <memory>
#include <string>

// The image at its own pixel size; null when there is none.
std::shared_ptr<const VLMImage> vlm_application_image(const std::string& name);

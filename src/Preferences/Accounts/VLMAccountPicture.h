// An account's picture as the detail sheet takes it from an image file: decoded, stretched to
// fill 256 × 256 pixels (a picture that is not square is not cropped) and passed through PNG,
// the form the store keeps. Null when the file cannot be read or is no image.
#pragma once

#include "Core/Caches/VLMImage.h"

#include <memory>
#include <string>

inline constexpr int vlm_account_picture_side = 256;

std::shared_ptr<const VLMImage> vlm_account_picture_from_file(const std::string& path);

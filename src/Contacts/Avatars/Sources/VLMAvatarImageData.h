// Pictures that arrive from outside (address book, Gmail, Gravatar, the icon service): decoded
// only when their first bytes announce one of the image formats mail may carry, so no other
// decoder ever sees them.
#pragma once

#include "Core/Caches/VLMImage.h"

#include <memory>
#include <string_view>

// The image, or none when the bytes are no such image (or an empty one).
std::shared_ptr<const VLMImage> vlm_decode_avatar_image(std::string_view data);

// The pictures of the message list's cells, decoded once from the program's resources, as
// layer images (drawn at double density) and as a copy tinted with a colour.
#pragma once

#include "Core/Utilities/Color.h"
#include "Platform/Layer/Image.h"

#include <memory>
#include <string>

// Resources "Images/<name>.png" or ".svg"; null when neither exists.
std::shared_ptr<const nova::layer::Image> vlm_list_cell_image(const std::string& name);
// The same picture filled with `color` over its opaque pixels; null without the picture.
std::shared_ptr<const nova::layer::Image> vlm_list_cell_tinted_image(const std::string& name, const nova::Color& color);

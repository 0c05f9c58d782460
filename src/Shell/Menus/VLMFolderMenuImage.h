// The image of a folder submenu's entry: the folder's icon tinted with its label colour (light
// grey without a palette colour), drawn into 12 × 12 points at double density; and images as
// the icons of menu items. Main thread only.
#pragma once

#include "Core/Caches/VLMImage.h"
#include "Store/Entities/VLMEntities.h"

#include <giomm/menuitem.h>

#include <functional>
#include <memory>
#include <string>

// The application image that stands for the folder, as pixels; null when there is none.
using VLMFolderIconSource = std::function<std::shared_ptr<const VLMImage>(const std::string& icon_name)>;

// The images of the application's resources, decoded once per name.
std::shared_ptr<const VLMImage> vlm_menu_folder_icon(const std::string& icon_name);

// The entry image of the folder, from the icon `icons` gives for its icon name; null without
// an icon.
std::shared_ptr<const VLMImage> vlm_folder_menu_image(const VLMFolder& folder, const VLMFolderIconSource& icons);

// The side of the entry image in pixels (12 points at 2 pixels a point).
inline constexpr int vlm_folder_menu_image_pixels = 24;

// Gives the item the image as its icon (PNG bytes); nothing for a null or empty image.
void vlm_set_menu_icon(const Glib::RefPtr<Gio::MenuItem>& item, const std::shared_ptr<const VLMImage>& image);

/*
 * Turns a folder into the coloured picture beside its menu entry. The icon source passed in
 * supplies the folder's icon by name, which is tinted with the folder's colour and stretched to a
 * fixed square; a separate step puts a finished image on a menu item as PNG data. A missing
 * folder, icon or image leaves the entry without a picture instead of failing.
 */
#include "Shell/Menus/VLMFolderMenuImage.h"

#include "Accounts/Palette/VLMFolderColor.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/UI/Resources.h"
#include "Store/Folders/VLMFolderUtility.h"

#include <gio/gio.h>

#include <map>

// Failed look-ups are kept as null too, so a missing or undecodable icon is tried only once per
// name.
std::shared_ptr<const VLMImage> vlm_menu_folder_icon(const std::string& icon_name) {
  static std::map<std::string, std::shared_ptr<const VLMImage>> decoded;
  if (auto found = decoded.find(icon_name); found != decoded.end()) return found->second;
  std::shared_ptr<const VLMImage> image;
  if (auto bytes = nova::ui::image_data_named(icon_name)) image = VLMImage::decode(*bytes);
  decoded.emplace(icon_name, image);
  return image;
}

std::shared_ptr<const VLMImage> vlm_folder_menu_image(const VLMFolder& folder, const VLMFolderIconSource& icons) {
  if (!folder || !icons) return nullptr;
  const std::shared_ptr<const VLMImage> icon = icons(VLMFolderUtility::folder_icon_name(folder));
  if (!icon || icon->width <= 0 || icon->height <= 0) return nullptr;
  const VLMGmailPalette::Entry palette = VLMFolderUtility::folder_color(folder);
  const nova::Color color = palette ? palette->color() : VLMGmailLabelColor::fallback_color;
  const auto tinted = VLMAttachmentUtility::tint_image(icon, color);
  // The whole icon drawn into the square, whatever its own proportions.
  return tinted->stretched(vlm_folder_menu_image_pixels, vlm_folder_menu_image_pixels);
}

void vlm_set_menu_icon(const Glib::RefPtr<Gio::MenuItem>& item, const std::shared_ptr<const VLMImage>& image) {
  if (!item || !image) return;
  const std::optional<std::vector<std::uint8_t>> png = image->png_data();
  if (!png) return;
  // g_bytes_new copies the PNG data and the icon takes its own reference to the bytes, so both
  // references made here are released once used.
  GBytes* bytes = g_bytes_new(png->data(), png->size());
  GIcon* icon = g_bytes_icon_new(bytes);
  g_bytes_unref(bytes);
  g_menu_item_set_icon(item->gobj(), icon);
  g_object_unref(icon);
}

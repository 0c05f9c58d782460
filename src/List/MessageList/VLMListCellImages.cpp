/*
 * Turns the program's pictures into layer images at two pixels per unit, so 80 pixels draw 40
 * wide. Plain pictures are kept by name; tinted ones are made anew on each call.
 */
#include "List/MessageList/VLMListCellImages.h"

#include "Core/Caches/VLMImage.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Toolkit/Helpers/VLMApplicationImages.h"

#include <map>
#include <utility>

namespace {

constexpr double list_cell_image_scale = 2.0;

std::shared_ptr<const nova::layer::Image> list_cell_layer_image(const std::shared_ptr<const VLMImage>& image) {
  if (!image) return nullptr;
  return nova::layer::Image::from_rgba(image->width, image->height, image->pixels, list_cell_image_scale);
}

}  // namespace

std::shared_ptr<const nova::layer::Image> vlm_list_cell_image(const std::string& name) {
  static std::map<std::string, std::shared_ptr<const nova::layer::Image>> made;
  if (auto found = made.find(name); found != made.end()) return found->second;
  auto image = list_cell_layer_image(vlm_application_image(name));
  // A missing picture is stored as null too, so its name is looked up only once. Entries stay
  // until the program ends.
  made.emplace(name, image);
  return image;
}

std::shared_ptr<const nova::layer::Image> vlm_list_cell_tinted_image(const std::string& name, const nova::Color& color) {
  auto image = vlm_application_image(name);
  if (!image) return nullptr;
  return list_cell_layer_image(VLMAttachmentUtility::tint_image(image, color));
}

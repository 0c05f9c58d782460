/*
 * Looks a name up in a map that lasts as long as the process, and decodes only when the name is
 * new.
 */
#include "Toolkit/Helpers/VLMApplicationImages.h"

#include "Platform/UI/Resources.h"

#include <map>

std::shared_ptr<const VLMImage> vlm_application_image(const std::string& name) {
  static std::map<std::string, std::shared_ptr<const VLMImage>> decoded;
  if (auto found = decoded.find(name); found != decoded.end()) return found->second;
  std::shared_ptr<const VLMImage> image;
  if (auto bytes = nova::ui::image_data_named(name)) image = VLMImage::decode(*bytes);
  // Null is stored too, so a missing image is not searched for again.
  decoded.emplace(name, image);
  return image;
}

/*
 * Produces each resized image once and shares it by key. get_image() tries the cache first,
 * decodes only when it misses and no image was given, then stretches unless told not to. A failure
 * is not stored, so the next call tries again.
 */
#include "Core/Caches/VLMImageManager.h"

#include "Core/Utilities/VLMDecimalText.h"

VLMImageManager& VLMImageManager::shared() {
  static VLMImageManager* manager = new VLMImageManager();  // lives until the process ends
  return *manager;
}

VLMImageManager::VLMImageManager() : image_cache(default_image_count_limit) {}

std::string VLMImageManager::image_key(std::string_view name, int width, int height, bool unscaled, double scale,
                                       bool flag) {
  std::string key(name);
  key += "_" + shortest_decimal_text(scale);
  key += flag ? "_true" : "_false";
  key += "_" + std::to_string(unscaled ? 0 : width);
  key += "_" + std::to_string(unscaled ? 0 : height);
  return key;
}

VLMImageManager::Image VLMImageManager::get_image(std::string_view name, std::optional<std::span<const uint8_t>> data,
                                                  const Image& image, int width, int height, bool unscaled,
                                                  double scale, bool flag) {
  // The key covers neither the image nor its bytes. A new picture under the same name and measures
  // gets the old result until that entry is evicted or removed.
  std::string key = image_key(name, width, height, unscaled, scale, flag);
  if (auto cached = image_cache.object_for_key(key)) return *cached;

  Image source = image;
  if (!source && data) source = VLMImage::decode(*data);
  if (!source) return nullptr;

  Image result = unscaled ? source : source->stretched(width, height);
  if (!result) return nullptr;
  image_cache.set_object(key, result);
  return result;
}

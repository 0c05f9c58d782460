// The process-wide cache of resized images (account pictures).
#pragma once

#include "Core/Caches/VLMCache.h"
#include "Core/Caches/VLMImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class VLMImageManager {
 public:
  static VLMImageManager& shared();
  VLMImageManager();

  using Image = std::shared_ptr<const VLMImage>;

  // Images under image_key(). The count limit stands in for eviction under memory pressure.
  VLMCache<std::string, Image> image_cache;
  static constexpr size_t default_image_count_limit = 256;

  // The cached image under the key of these values, else the given image (or the image decoded
  // from `data`) stretched to width by height, or itself when `unscaled`; stored and given.
  // Nothing (and nothing cached) without an image, without data or when the data does not
  // decode. `scale` and `flag` take part in the key only. Safe on any thread.
  Image get_image(std::string_view name, std::optional<std::span<const uint8_t>> data, const Image& image, int width,
                  int height, bool unscaled, double scale, bool flag);

  // name_scale_flag_width_height ("a@b.example_64.0_false_256_256"); width and height are 0
  // when unscaled.
  static std::string image_key(std::string_view name, int width, int height, bool unscaled, double scale, bool flag);
};

/*
 * Loads a whole avatar file into memory and decodes it, turning a failed open, read or decode into
 * null so that callers need a single test.
 */
#include "Contacts/Avatars/VLMIconImageFile.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

std::shared_ptr<const VLMImage> vlm_read_icon_image(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return nullptr;
  std::shared_ptr<const VLMImage> image = VLMImage::decode(bytes);
  // An image without area counts as none: 0 by 32 gives null.
  if (!image || image->width <= 0 || image->height <= 0) return nullptr;
  return image;
}

/*
 * Decodes avatar bytes into an image, checking the format before the decoder runs; empty,
 * unaccepted, undecodable or zero-sized input gives null.
 */
#include "Contacts/Avatars/Sources/VLMAvatarImageData.h"

#include <cstdint>
#include <span>

std::shared_ptr<const VLMImage> vlm_decode_avatar_image(std::string_view data) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  if (bytes.empty() || !VLMImage::mail_format(bytes)) return nullptr;
  std::shared_ptr<const VLMImage> image = VLMImage::decode(bytes);
  if (!image || image->width <= 0 || image->height <= 0) return nullptr;
  return image;
}

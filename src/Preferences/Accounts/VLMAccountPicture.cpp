/*
 * Turns an image file into a picture of fixed size through a chain of steps, any of which ends in
 * null when it fails.
 */
#include "Preferences/Accounts/VLMAccountPicture.h"

#include <fstream>
#include <iterator>
#include <vector>

std::shared_ptr<const VLMImage> vlm_account_picture_from_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return nullptr;
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto decoded = VLMImage::decode(data);
  if (!decoded) return nullptr;
  auto scaled = decoded->stretched(vlm_account_picture_side, vlm_account_picture_side);
  if (!scaled) return nullptr;
  auto png = scaled->png_data();
  if (!png) return nullptr;
  // The result is read back from the PNG bytes, not taken from the scaled image.
  return VLMImage::decode(*png);
}

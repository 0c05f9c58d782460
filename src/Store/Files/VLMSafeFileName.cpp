/*
 * Replaces unwanted bytes one for one, then limits the length, and last swaps an unusable result
 * for the fallback.
 */
#include "Store/Files/VLMSafeFileName.h"

std::string vlm_safe_file_name(std::string_view name, std::string_view fallback) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) {
      out.push_back('_');
    } else {
      out.push_back(c);
    }
  }
  if (out.size() > vlm_max_file_name_bytes) {
    // A three-byte character starting at byte 254 would be split at 255, so the cut moves back to
    // 254.
    std::size_t cut = vlm_max_file_name_bytes;
    // Step back over continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  if (out.empty() || out == "." || out == "..") return std::string(fallback);
  return out;
}

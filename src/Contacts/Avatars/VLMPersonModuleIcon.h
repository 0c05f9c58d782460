// The drawn initials avatars shown while no real picture of a sender is known: a square of a
// colour chosen by a checksum of the sender's key, with the key's first character in white.
// Pictures are kept as PNG files in the folder `path` (the icon folder's "Person") and in a
// memory cache of 100 entries; each key is drawn at most once.
//
// The key of a picture is the sender text (the name trimmed of punctuation, or the mail when
// the name is empty), "_p_", that text's first character lower-cased, and "_bw" for the
// monochrome variant. Its file is named by the key's SHA-256 (see VLMIconManager.h).
//
// Safe on any thread; lookups call it one at a time.
#pragma once

#include "Contacts/Avatars/VLMImagePath.h"
#include "Core/Caches/VLMCache.h"
#include "Core/Caches/VLMImage.h"
#include "Core/Utilities/Color.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class VLMPersonModuleIcon {
 public:
  VLMPersonModuleIcon();
  virtual ~VLMPersonModuleIcon() = default;
  VLMPersonModuleIcon(const VLMPersonModuleIcon&) = delete;
  VLMPersonModuleIcon& operator=(const VLMPersonModuleIcon&) = delete;

  static constexpr size_t image_cache_limit = 100;
  static constexpr int icon_edge = 40;             // the picture's width and height
  static constexpr double letter_size = 25;        // the letter's font size, in pixels
  static constexpr double letter_top_offset = 5;   // from the top edge to the letter's line box

  // The palette, in index order (58 entries; some colours occur twice).
  const std::vector<nova::Color> person_colors;
  // Pictures drawn or read, by key.
  VLMCache<std::string, VLMImagePath> image_cache{image_cache_limit};

  // The folder of the picture files; none until the avatar manager has made its folders.
  std::optional<std::filesystem::path> path() const;
  void set_path(std::optional<std::filesystem::path> folder);

  // The initials avatar of a sender with the path of its file: from the memory cache, else from
  // its file, else drawn (grey for bw) and written. Nothing when no key can be made or `path` is
  // not set. A picture whose file cannot be written is still returned and cached.
  std::optional<VLMImagePath> person_icon(const std::string& mail, const std::string& user_name, bool bw);
  // `path` / SHA-256 of the key + ".png"; nothing without `path`.
  std::optional<std::filesystem::path> icon_file_path(const std::string& key) const;
  // The 40 by 40 picture of a key.
  virtual std::shared_ptr<const VLMImage> draw_icon(const std::string& key) const;
  // The palette colour of the key's checksum; nothing for an empty key.
  std::optional<nova::Color> color_for_key(const std::string& key) const;
  // The palette index of a non-empty key: the absolute sum of its UTF-8 bytes read as signed
  // 8-bit values, modulo the palette size.
  std::size_t color_index_for_key(const std::string& key) const;

  static std::optional<std::string> person_key(const std::string& mail, const std::string& user_name, bool bw);
  // Writes the picture as PNG, atomically; failures are logged.
  static void write_icon(const std::filesystem::path& file, const std::shared_ptr<const VLMImage>& image);

  // The colour drawn when a key has none.
  static constexpr nova::Color fallback_color = nova::Color::rgba(1, 1, 0);

 private:
  static std::vector<nova::Color> load_colors();

  mutable std::mutex path_mutex_;
  std::optional<std::filesystem::path> path_;
};

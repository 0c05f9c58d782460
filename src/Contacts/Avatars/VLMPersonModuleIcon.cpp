/*
 * Supplies the initials avatar for a sender, taking it from the memory cache, then from its file,
 * and drawing it only when both fail. One key, built from the name or mail, decides the letter,
 * the colour, the file name and the cache entry, so equal keys share one picture. The folder comes
 * from the manager through set_path and is guarded by path_mutex_; without it only cached pictures
 * can be returned.
 */
#include "Contacts/Avatars/VLMPersonModuleIcon.h"

#include "Contacts/Avatars/VLMAvatarText.h"
#include "Contacts/Avatars/VLMIconImageFile.h"
#include "Contacts/Avatars/VLMIconManager.h"
#include "Contacts/Records/VLMContactText.h"
#include "Core/Logging/VLMLog.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/System/AtomicFile.h"

#include <cstdlib>
#include <exception>

namespace {

// Each component is a fraction from 0 to 1; the hue runs once round the colour circle.
struct Hsb {
  double hue, saturation, brightness;
};

// The palette by index.
constexpr Hsb palette[] = {
    {0.53, 0.82, 1.0},  {0.56, 0.89, 0.64}, {0.55, 0.59, 0.49}, {0.5, 0.77, 0.71},  {0.54, 0.8, 0.98},
    {0.56, 0.48, 0.4},  {0.55, 0.59, 0.49}, {0.56, 0.85, 0.42}, {0.5, 0.51, 0.53},  {0.42, 0.32, 0.74},
    {0.33, 0.21, 0.87}, {0.49, 0.81, 0.47}, {0.54, 0.8, 0.98},  {0.5, 0.77, 0.71},  {0.44, 0.29, 0.89},
    {0.56, 0.48, 0.4},  {0.51, 0.45, 0.8},  {0.53, 0.72, 1.0},  {0.56, 0.79, 0.64}, {0.55, 0.49, 0.49},
    {0.5, 0.67, 0.71},  {0.54, 0.7, 0.98},  {0.56, 0.38, 0.4},  {0.58, 0.86, 0.39}, {0.55, 0.49, 0.49},
    {0.56, 0.75, 0.42}, {0.5, 0.41, 0.53},  {0.42, 0.22, 0.74}, {0.33, 0.11, 0.87}, {0.49, 0.71, 0.47},
    {0.54, 0.6, 0.98},  {0.5, 0.67, 0.71},  {0.44, 0.19, 0.89}, {0.56, 0.38, 0.4},  {0.01, 0.8, 0.74},
    {0.04, 0.8, 0.84},  {0.08, 0.76, 0.93}, {0.05, 0.81, 0.93}, {0.1, 0.71, 0.92},  {0.13, 0.66, 0.92},
    {0.13, 0.66, 0.92}, {0.16, 0.54, 0.48}, {0.39, 0.73, 0.45}, {0.89, 0.33, 0.84}, {0.62, 0.77, 0.59},
    {0.27, 0.47, 0.35}, {0.07, 0.71, 0.64}, {0.0, 0.76, 0.66},  {0.96, 0.77, 0.51}, {0.75, 0.42, 0.64},
    {0.69, 0.27, 0.76}, {0.07, 0.76, 0.96}, {0.85, 0.6, 0.45},  {0.97, 0.4, 0.95},  {0.45, 0.56, 0.74},
    {0.97, 0.65, 0.38}, {0.89, 0.69, 0.51}, {0.12, 0.51, 0.34},
};

}  // namespace

VLMPersonModuleIcon::VLMPersonModuleIcon() : person_colors(load_colors()) {}

// Keeps the order of the palette, because color_index_for_key picks by position. Reordering or
// resizing it would recolour newly drawn avatars, while saved files keep their old colour.
std::vector<nova::Color> VLMPersonModuleIcon::load_colors() {
  std::vector<nova::Color> colors;
  colors.reserve(std::size(palette));
  for (const Hsb& entry : palette) colors.push_back(nova::Color::hsb(entry.hue, entry.saturation, entry.brightness));
  return colors;
}

std::optional<std::filesystem::path> VLMPersonModuleIcon::path() const {
  std::lock_guard lock(path_mutex_);
  return path_;
}

void VLMPersonModuleIcon::set_path(std::optional<std::filesystem::path> folder) {
  std::lock_guard lock(path_mutex_);
  path_ = std::move(folder);
}

// The name "Bob" gives "Bob_p_b", and "Bob_p_b_bw" for monochrome. The mail counts only when the
// name is empty, so two senders with the same name share an avatar.
std::optional<std::string> VLMPersonModuleIcon::person_key(const std::string& mail, const std::string& user_name,
                                                           bool bw) {
  // A name made only of punctuation gives no key; the mail does not stand in for it.
  const std::string text = user_name.empty() ? mail : vlm_trim_punctuation(user_name);
  if (text.empty()) return std::nullopt;
  std::string key = text + "_p_" + vlm_lower_case(vlm_first_character(text));
  if (bw) key += "_bw";
  return key;
}

std::optional<VLMImagePath> VLMPersonModuleIcon::person_icon(const std::string& mail, const std::string& user_name,
                                                             bool bw) {
  const std::optional<std::string> key = person_key(mail, user_name, bw);
  if (!key) return std::nullopt;
  if (std::optional<VLMImagePath> cached = image_cache.object_for_key(*key)) return cached;
  const std::optional<std::filesystem::path> file = icon_file_path(*key);
  // Before set_path has supplied a folder there is no file name, and nothing is drawn either.
  if (!file) return std::nullopt;
  // A file once written is never drawn again; one that holds no image is.
  if (std::shared_ptr<const VLMImage> saved = vlm_read_icon_image(*file)) {
    VLMImagePath found{saved, *file};
    image_cache.set_object(*key, found);
    return found;
  }
  std::shared_ptr<const VLMImage> image = draw_icon(*key);
  // Converted before writing, so the file holds the finished monochrome picture; the "_bw" in the
  // key keeps it apart from the coloured one.
  if (bw) image = VLMAttachmentUtility::monochrome_image(image);
  // A failed write is only logged. The picture is still cached and returned, with the path where
  // its file would be.
  write_icon(*file, image);
  VLMImagePath drawn{image, *file};
  image_cache.set_object(*key, drawn);
  return drawn;
}

std::optional<std::filesystem::path> VLMPersonModuleIcon::icon_file_path(const std::string& key) const {
  const std::optional<std::filesystem::path> folder = path();
  if (!folder) return std::nullopt;
  // The suffix flag is false because a monochrome key already ends in "_bw" before it is hashed.
  return *folder / (VLMIconManager::file_stem(key, false) + ".png");
}

// Adds up the bytes of the key and takes the remainder by the palette size, 58. "bo_p_b" sums to
// 98+111+95+112+95+98 = 609, which gives index 29.
std::size_t VLMPersonModuleIcon::color_index_for_key(const std::string& key) const {
  long sum = 0;
  // The cast makes bytes from 0x80 up negative on every platform (0xC3 counts as -61), so a key
  // keeps its colour whether char is signed or not. The sum can then fall below zero, hence the
  // absolute value.
  for (char byte : key) sum += static_cast<signed char>(byte);
  return static_cast<std::size_t>(std::labs(sum)) % person_colors.size();
}

std::optional<nova::Color> VLMPersonModuleIcon::color_for_key(const std::string& key) const {
  // An empty key has no colour, and draw_icon then uses fallback_color.
  if (key.empty()) return std::nullopt;
  return person_colors[color_index_for_key(key)];
}

void VLMPersonModuleIcon::write_icon(const std::filesystem::path& file, const std::shared_ptr<const VLMImage>& image) {
  const std::optional<std::vector<std::uint8_t>> data = VLMAttachmentUtility::png_data(image);
  if (!data) {
    log_error("cannot convert person icon to png");
    return;
  }
  // Exceptions stop here, so a full disk or missing folder does not fail the lookup that asked for
  // the avatar.
  try {
    nova::write_file_atomically(file, std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
  } catch (const std::exception& error) {
    log_error(std::string("cannot write person icon ") + error.what());
  }
}

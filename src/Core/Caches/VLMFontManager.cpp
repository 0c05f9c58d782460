/*
 * Turns a font name and size into a VLMFont and remembers the answer. On a cache miss get_font()
 * asks fontconfig whether the whole name is an installed family; if not, it takes the system
 * family and reads a weight from the end of the name.
 */
#include "Core/Caches/VLMFontManager.h"

#include "Core/Utilities/VLMDecimalText.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

VLMFontManager& VLMFontManager::shared() {
  static VLMFontManager* manager = new VLMFontManager();  // lives until the process ends
  return *manager;
}

VLMFontManager::VLMFontManager() : font_cache(default_font_count_limit) {}

std::string VLMFontManager::font_key(std::string_view name, double size) {
  return std::string(name) + "_" + shortest_decimal_text(size);
}

int VLMFontManager::weight_in_name(std::string_view name) {
  static constexpr std::pair<std::string_view, int> weights[] = {
      {"thin", 100},     {"hairline", 100}, {"ultralight", 200}, {"extralight", 200}, {"light", 300},
      {"regular", 400},  {"medium", 500},   {"semibold", 600},   {"demibold", 600},   {"bold", 700},
      {"extrabold", 800}, {"heavy", 800},   {"black", 900},
  };
  // The last dash counts: "Foo-Bar-Bold" gives "bold" and 700. The whole suffix has to match, so
  // "Foo-BoldItalic" falls through to 400.
  auto dash = name.rfind('-');
  if (dash == std::string_view::npos) return VLMFont::regular_weight;
  std::string suffix(name.substr(dash + 1));
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char can hold.
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [weight_name, weight] : weights) {
    if (suffix == weight_name) return weight;
  }
  return VLMFont::regular_weight;
}

VLMFont VLMFontManager::get_font(std::string_view name, double size) {
  std::string key = font_key(name, size);
  // The lookup and the later store lock separately, so two threads may both miss and do the same
  // work; the second store then just replaces the first.
  if (auto cached = font_cache.object_for_key(key)) return *cached;
  std::string family(name);
  VLMFont font = vlm_font_family_installed(family) ? VLMFont{family, size, false}
                                                   : VLMFont{system_family, size, true, weight_in_name(name)};
  font_cache.set_object(key, font);
  return font;
}

bool vlm_font_family_installed(const std::string& family) {
  if (family.empty()) return false;
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  if (!pattern) return false;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                      FcObjectSetDestroy);
  // FcFontList matches real family names only (no aliases such as "Sans"), case-insensitively.
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(nullptr, pattern.get(), objects.get()),
                                                                FcFontSetDestroy);
  return fonts && fonts->nfont > 0;
}

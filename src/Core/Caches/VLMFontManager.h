// The process-wide font cache: fonts by name and size.
#pragma once

#include "Core/Caches/VLMCache.h"
#include "Core/Caches/VLMFont.h"

#include <string>
#include <string_view>

class VLMFontManager {
 public:
  static VLMFontManager& shared();
  VLMFontManager();

  // Fonts under "name_size"; at most `default_font_count_limit` entries unless the shell sets
  // another limit, the least recently used evicted first.
  VLMCache<std::string, VLMFont> font_cache;
  static constexpr size_t default_font_count_limit = 100;

  // The font of that family and size, or the system font of that size when no such family is
  // installed; either way cached under the asked name. A name of the form "Family-Weight"
  // ("SFUIDisplay-Medium") that is not installed gives the system font at that weight (Thin 100
  // to Black 900; Regular, or an unknown weight, 400). Never fails; safe on any thread.
  VLMFont get_font(std::string_view name, double size);

  // The weight a font name ends in ("-Medium": 500), 400 when it names none.
  static int weight_in_name(std::string_view name);

  // "name_" + the size in its shortest decimal form with a digit after the point ("Arial_13.0").
  static std::string font_key(std::string_view name, double size);
  // The family that stands for the system font.
  static constexpr const char* system_family = "Sans";
};

// True when a font of exactly that family (case-insensitive) is installed (fontconfig).
bool vlm_font_family_installed(const std::string& family);

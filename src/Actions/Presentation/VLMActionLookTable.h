// The table of action looks: for each action type with a look of its own, its title key, image
// and tint, swipe colour, destructive flag and keys. Types without a row (none, separator) keep
// every default of VLMActionUIInfo.
#pragma once

#include "Store/Enums/VLMActionType.h"

#include <cstdint>

// A swipe colour as the table writes it: a named colour, or a hue at full saturation and
// brightness; `keep` leaves the default (light grey).
struct VLMActionPaint {
  enum class Kind { keep, gray, white, yellow, red, hue };
  Kind kind = Kind::keep;
  double hue_degrees = 0;
};

struct VLMActionLookRow {
  vlm_action_type type = vlm_action_type::none;
  // The localisation key of the title, exactly as stored (misspellings included).
  const char* title = "";
  // The image resource; none keeps the default image.
  const char* image = nullptr;
  // The hue (degrees) the image is tinted with; negative leaves it as drawn.
  double tint_hue = -1;
  VLMActionPaint swipe;
  bool destructive = false;
  // One character and its vlm_key_modifier flags.
  const char* key = "";
  std::uint32_t modifiers = 0;
  const char* gmail1_key = "";
};

// The row of the type, or null when it has none.
const VLMActionLookRow* vlm_action_look_row(vlm_action_type type);

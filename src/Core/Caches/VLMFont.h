// A font as Core knows it: a family, a size in points and a weight (100 to 900, 400 regular,
// 500 medium, 700 bold). The toolkit turns it into a Pango font description (description() gives
// that text); Core itself draws nothing.
#pragma once

#include <string>

struct VLMFont {
  static constexpr int regular_weight = 400;

  std::string family;
  double size = 0;
  // The system font stood in for a family that is not installed.
  bool is_system = false;
  int weight = regular_weight;

  // "Family, 13.5", or "Family, weight=500 13.5" for another weight than the regular one: a
  // Pango font description text (the comma ends the family list).
  std::string description() const;

  friend bool operator==(const VLMFont&, const VLMFont&) = default;
};

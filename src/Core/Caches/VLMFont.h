// A font as Core knows it: a family and a size in points. The toolkit turns it into a Pango
// font description (description() gives that text); Core itself draws nothing.
#pragma once

#include <string>

struct VLMFont {
  std::string family;
  double size = 0;
  // The system font stood in for a family that is not installed.
  bool is_system = false;

  // "Family, 13.5": a Pango font description text (the comma ends the family list).
  std::string description() const;

  friend bool operator==(const VLMFont&, const VLMFont&) = default;
};

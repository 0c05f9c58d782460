// One colour of the Gmail label palette.
#pragma once

#include "Core/Utilities/Color.h"

#include <optional>
#include <string>
#include <utility>

class VLMGmailLabelColor {
 public:
  VLMGmailLabelColor(std::string name, std::string hex) : name(std::move(name)), hex(std::move(hex)) {}

  // The name the menu shows (not localised) and Gmail's value: "#" and six lower-case digits.
  std::string name;
  std::string hex;

  // The opaque colour of `hex`, made on the first read and kept; light grey when `hex` does not
  // parse. Main thread only, like the palette.
  const nova::Color& color() const;

  // The colour used when a hex text does not parse.
  static constexpr nova::Color fallback_color = nova::Color::grey(2.0 / 3.0);

 private:
  mutable std::optional<nova::Color> color_;
};

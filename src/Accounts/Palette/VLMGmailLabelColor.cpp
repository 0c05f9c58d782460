/*
 * Caches the parsed colour, so later changes to `hex` go unseen.
 */
#include "Accounts/Palette/VLMGmailLabelColor.h"

const nova::Color& VLMGmailLabelColor::color() const {
  if (!color_) color_ = nova::Color::from_hex(hex, 1.0).value_or(fallback_color);
  return *color_;
}

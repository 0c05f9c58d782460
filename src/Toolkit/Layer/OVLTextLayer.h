// The text layer of labels, buttons and cells: a text layer that can give its string as
// attributed text (Pango markup) and measure it on one line, which buttons and cells use to
// centre their titles vertically.
#pragma once

#include "Platform/Layer/TextLayer.h"

#include <memory>
#include <string>

// Where a measured text goes in a container: its top and its height.
struct OVLTextPlacement {
  double y = 0;
  double height = 0;
  friend bool operator==(const OVLTextPlacement&, const OVLTextPlacement&) = default;
};

class OVLTextLayer : public nova::layer::TextLayer {
 public:
  static std::shared_ptr<OVLTextLayer> create() { return std::make_shared<OVLTextLayer>(); }

  // The 11-point system font, the font of a text layer that has none.
  static std::string system_font();

  // The string as attributed text: itself when it is attributed; plain text in the layer's font
  // (the 11-point system font when none is set); empty when the layer holds nothing.
  virtual std::string attributed_text() const;
  // The size of attributed_text on one line; (0, 0) when the layer holds nothing.
  virtual nova::layer::Size text_size() const;

  // The text's height is that of text_size, its top (container height − text height) × 0.5.
  OVLTextPlacement vertically_centred(double container_height) const;
};

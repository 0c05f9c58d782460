/*
 * Measures a text layer's string as one line of markup to centre it: the placement rests on the
 * size, the size on the markup.
 */
#include "Toolkit/Layer/OVLTextLayer.h"

#include "Core/Caches/VLMFontManager.h"
#include "Platform/Layer/Gtk/TextLayout.h"

std::string OVLTextLayer::system_font() { return VLMFont{VLMFontManager::system_family, 11, true}.description(); }

std::string OVLTextLayer::attributed_text() const {
  switch (text_kind()) {
    case nova::layer::TextKind::attributed:
      return text();
    case nova::layer::TextKind::plain:
      return nova::layer::plain_text_markup(text(), font().empty() ? system_font() : font());
    case nova::layer::TextKind::none:
      break;
  }
  return {};
}

nova::layer::Size OVLTextLayer::text_size() const {
  if (text_kind() == nova::layer::TextKind::none) return {};
  return nova::layer::markup_line_size(attributed_text());
}

OVLTextPlacement OVLTextLayer::vertically_centred(double container_height) const {
  double height = text_size().height;
  // Text 14 high in a container 30 high gets y 8; text taller than the container gets a negative y
  // and overhangs equally at both ends.
  return {(container_height - height) * 0.5, height};
}

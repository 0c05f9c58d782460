// Text of text layers through Pango, the same for drawing and for measuring: one Pango context
// at 72 dots per inch (so an 11-point font is 11 layer points tall), metrics not hinted. Main
// thread only.
#pragma once

#include "Platform/Layer/Geometry.h"

#include <string>
#include <string_view>

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace nova::layer {

class TextLayer;

// The font of a text layer whose font is not set.
inline constexpr const char* default_text_font = "Sans, 11";

// The context every layer text is laid out in.
PangoContext* layer_text_context();

// A new layout (the caller unrefs it) of the layer's string, font, alignment, truncation and
// wrapping, `width` points wide.
PangoLayout* make_text_layout(const TextLayer& layer, double width);

// The size of Pango markup on one line (no width, no wrapping); (0, 0) for an empty text.
Size markup_line_size(std::string_view markup);

// Markup showing `text` as it is, in the font of that description.
std::string plain_text_markup(std::string_view text, std::string_view font_description);

}  // namespace nova::layer

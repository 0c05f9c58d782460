// Measuring laid-out text: the size a text takes in a box of the given width and height (the
// composer's subject row passes the largest float as height and reads the height). The text is
// Pango markup, which carries its fonts and attributes; words wrap, nothing is hyphenated.
#pragma once

#include "Toolkit/Helpers/VLMGeometry.h"

#include <string_view>

typedef struct _PangoContext PangoContext;

// An empty text measures 0 x 0 whatever the box. `context` gives the fonts and resolution (a
// widget's, from get_pango_context()); without one the default font map's is used.
VLMSize height_for_width(std::string_view markup, double width, double height, PangoContext* context = nullptr);

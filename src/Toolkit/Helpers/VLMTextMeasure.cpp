#include "Toolkit/Helpers/VLMTextMeasure.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

VLMSize height_for_width(std::string_view markup, double width, double height, PangoContext* context) {
  const std::string text(markup);
  PangoAttrList* attributes = nullptr;
  char* plain = nullptr;
  if (!pango_parse_markup(text.c_str(), static_cast<int>(text.size()), 0, &attributes, &plain, nullptr, nullptr)) {
    // Not markup: the text as it is.
    attributes = pango_attr_list_new();
    plain = g_strdup(text.c_str());
  }
  VLMSize size;
  if (plain && *plain) {
    PangoContext* own = context ? nullptr : pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoLayout* layout = pango_layout_new(context ? context : own);
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_text(layout, plain, -1);
    pango_layout_set_attributes(layout, attributes);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    const double max_units = static_cast<double>(std::numeric_limits<int>::max());
    pango_layout_set_width(layout, static_cast<int>(std::clamp(width * PANGO_SCALE, 0.0, max_units)));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    size.width = std::min(std::ceil(static_cast<double>(logical.width) / PANGO_SCALE), width);
    size.height = std::min(std::ceil(static_cast<double>(logical.height) / PANGO_SCALE), height);
    g_object_unref(layout);
    if (own) g_object_unref(own);
  }
  pango_attr_list_unref(attributes);
  g_free(plain);
  return size;
}

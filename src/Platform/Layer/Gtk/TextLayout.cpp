/*
 * Builds Pango layouts for drawing text layers and for measuring a line of markup. Both use the
 * one context from layer_text_context, so resolution and glyph rounding are the same for measured
 * and drawn text. Markup is tested before use and falls back to plain text, and plain_text_markup
 * escapes its parts so that its result can be read back as markup.
 */
#include "Platform/Layer/Gtk/TextLayout.h"

#include "Platform/Layer/TextLayer.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <memory>

namespace nova::layer {

namespace {

PangoAlignment pango_alignment(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::right:
      return PANGO_ALIGN_RIGHT;
    case TextAlignment::center:
      return PANGO_ALIGN_CENTER;
    // Justified text gets left alignment here; make_text_layout turns on justification separately.
    default:
      return PANGO_ALIGN_LEFT;
  }
}

std::unique_ptr<char, decltype(&g_free)> escaped(std::string_view text) {
  return {g_markup_escape_text(text.data(), static_cast<gssize>(text.size())), g_free};
}

// Markup that does not parse is shown as it is, never dropped.
void set_markup_or_text(PangoLayout* layout, std::string_view markup) {
  // Tested first because pango_layout_set_markup only logs a warning on bad markup and leaves the
  // layout without the text.
  if (pango_parse_markup(markup.data(), static_cast<int>(markup.size()), 0, nullptr, nullptr, nullptr, nullptr)) {
    pango_layout_set_markup(layout, markup.data(), static_cast<int>(markup.size()));
  } else {
    pango_layout_set_text(layout, markup.data(), static_cast<int>(markup.size()));
  }
}

}  // namespace

PangoContext* layer_text_context() {
  // Made on the first call and kept for good; callers borrow it and must not release it.
  static PangoContext* context = [] {
    PangoContext* made = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // At 72 dots per inch a point is one layout unit, so a 12 point font has an em of 12 units.
    pango_cairo_context_set_resolution(made, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    // Together with unrounded glyph positions below, this keeps fractional advances instead of
    // snapping them to whole pixels.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(made, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(made, FALSE);
    return made;
  }();
  return context;
}

// The caller owns the returned layout and releases it with g_object_unref, as append_text does.
PangoLayout* make_text_layout(const TextLayer& layer, double width) {
  PangoLayout* layout = pango_layout_new(layer_text_context());
  const std::string& font = layer.font().empty() ? std::string(default_text_font) : layer.font();
  PangoFontDescription* description = pango_font_description_from_string(font.c_str());
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  if (layer.text_kind() == TextKind::attributed) {
    set_markup_or_text(layout, layer.text());
  } else {
    pango_layout_set_text(layout, layer.text().c_str(), -1);
  }
  pango_layout_set_alignment(layout, pango_alignment(layer.alignment()));
  pango_layout_set_justify(layout, layer.alignment() == TextAlignment::justified);
  // Pango counts in 1/1024 units, so a width of 100 becomes 102400; without a positive width the
  // layout stays unlimited.
  if (width > 0) pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  if (layer.wrapped()) {
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  } else {
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_ellipsize(layout,
                               layer.truncation() == TextTruncation::end ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
  }
  return layout;
}

Size markup_line_size(std::string_view markup) {
  if (markup.empty()) return {};
  PangoLayout* layout = pango_layout_new(layer_text_context());
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  set_markup_or_text(layout, markup);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  // Markup without visible text, such as an empty span, measures as zero in both directions
  // although its line would have a height.
  if (logical.width <= 0) return {};
  return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

// Escaping both parts keeps a quote in the font or a "<" in the text from breaking the span: "a<b"
// becomes "a&lt;b".
std::string plain_text_markup(std::string_view text, std::string_view font_description) {
  auto font = escaped(font_description);
  auto body = escaped(text);
  return std::string("<span font_desc=\"") + font.get() + "\">" + body.get() + "</span>";
}

}  // namespace nova::layer

// Text of text layers through Pango, without a display.
#include "Platform/Layer/Gtk/TextLayout.h"
#include "Platform/Layer/TextLayer.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

namespace nova::layer {
namespace {

// Broken markup still gets a width instead of collapsing to zero, while an empty string measures 0
// by 0. Plain text has its < and & escaped before it is put into a span, so it cannot be taken for
// markup.
TEST(TextLayout, MarkupThatDoesNotParseIsMeasuredAsItIs) {
  Size broken = markup_line_size("<b>unclosed");
  EXPECT_GT(broken.width, 0);
  EXPECT_GT(markup_line_size("<b>unclosed</b>").width, 0);
  EXPECT_EQ(markup_line_size(""), (Size{0, 0}));
  EXPECT_EQ(plain_text_markup("a < b & c", "Sans, 11"), "<span font_desc=\"Sans, 11\">a &lt; b &amp; c</span>");
}

TEST(TextLayout, ALayerLaysOutOneEllipsisedLineOrWrappedLinesInItsWidth) {
  auto layer = TextLayer::create();
  layer->set_text("Archive this conversation and every other one like it");
  layer->set_truncation(TextTruncation::end);
  // The layout belongs to the caller, who must unref it.
  PangoLayout* one_line = make_text_layout(*layer, 80);
  EXPECT_EQ(pango_layout_get_line_count(one_line), 1);
  EXPECT_TRUE(pango_layout_is_ellipsized(one_line));
  g_object_unref(one_line);

  layer->set_wrapped(true);
  PangoLayout* wrapped = make_text_layout(*layer, 80);
  EXPECT_GT(pango_layout_get_line_count(wrapped), 1);
  PangoRectangle logical;
  pango_layout_get_extents(wrapped, nullptr, &logical);
  // Pango measures in units of 1/PANGO_SCALE, so the width of 80 is scaled before the two are
  // compared.
  EXPECT_LE(logical.width, 80 * PANGO_SCALE);
  g_object_unref(wrapped);

  // No font set: the 11-point system sans.
  PangoLayout* plain = make_text_layout(*layer, 0);
  // The description is owned by the layout, so the layout is released after the last read of it.
  const PangoFontDescription* font = pango_layout_get_font_description(plain);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(pango_font_description_get_size(font), 11 * PANGO_SCALE);
  g_object_unref(plain);
}

}  // namespace
}  // namespace nova::layer

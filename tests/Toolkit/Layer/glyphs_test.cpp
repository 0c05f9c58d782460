// The code-drawn glyphs: fitting the design canvas, and the canvas turned to y downward.
#include "Toolkit/Layer/StyleKitName.h"

#include <cairo.h>
#include <gtest/gtest.h>

using nova::layer::Rect;

namespace {

TEST(StyleKitName, TheCanvasFitsFillsStretchesOrCentresInTheTarget) {
  struct Case {
    Rect target;
    glyph_resizing resizing;
    Rect fitted;
  };
  const Case cases[] = {
      {{0, 0, 80, 40}, glyph_resizing::aspect_fit, {20, 0, 40, 40}},
      {{0, 0, 80, 40}, glyph_resizing::aspect_fill, {0, -20, 80, 80}},
      {{0, 0, 80, 40}, glyph_resizing::stretch, {0, 0, 80, 40}},
      {{0, 0, 80, 40}, glyph_resizing::center, {20, 0, 40, 40}},
      {{10, 10, 20, 20}, glyph_resizing::aspect_fit, {10, 10, 20, 20}},
      // The design rectangle and a 0 × 0 target at the origin draw at the design size.
      {{0, 0, 40, 40}, glyph_resizing::stretch, {0, 0, 40, 40}},
      {{0, 0, 0, 0}, glyph_resizing::aspect_fill, {0, 0, 40, 40}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StyleKitName::fitted_rect(c.target, c.resizing), c.fitted)
        << c.target.min_x() << "," << c.target.min_y() << " " << c.target.width() << "x" << c.target.height()
        << " mode " << static_cast<int>(c.resizing);
  }
}

// The alpha of a pixel of a 40 × 40 picture the glyph is drawn into (y downward).
class Picture {
 public:
  explicit Picture(void (*draw)(cairo_t*)) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
    cairo_t* cr = cairo_create(surface_);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
  }
  ~Picture() { cairo_surface_destroy(surface_); }
  int alpha(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    return row[x * 4 + 3];  // ARGB32 in native byte order: alpha is the highest byte
  }

 private:
  cairo_surface_t* surface_;
};

TEST(StyleKitName, TheGlyphsAreDrawnWithTheCanvasTurnedOver) {
  Picture menu([](cairo_t* cr) { StyleKitName::draw_menu(cr); });
  // The canvas's bars at y 33.29–35, 19.65–21.35 and 6–7.71 (upward) are at 5–6.71, 18.65–20.35
  // and 32.29–34 downward.
  EXPECT_GT(menu.alpha(20, 5), 200);
  EXPECT_GT(menu.alpha(20, 19), 200);
  EXPECT_GT(menu.alpha(20, 33), 200);
  EXPECT_EQ(menu.alpha(20, 34), 0);
  EXPECT_EQ(menu.alpha(20, 12), 0);
  EXPECT_EQ(menu.alpha(1, 19), 0) << "the bars run from x 3 to x 37";

  Picture search([](cairo_t* cr) { StyleKitName::draw_search(cr); });
  // The ring around (17.52, 17.53) downward, its inside clear, and the handle to the lower right.
  EXPECT_GT(search.alpha(17, 3), 128) << "the ring's top";
  EXPECT_EQ(search.alpha(17, 17), 0) << "inside the ring";
  EXPECT_GT(search.alpha(33, 33), 128) << "the handle, lower right";
  EXPECT_EQ(search.alpha(33, 7), 0) << "nothing at the upper right";
}

}  // namespace

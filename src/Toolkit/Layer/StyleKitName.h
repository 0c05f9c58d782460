// Two glyphs drawn in code, black, into a Cairo context: the menu glyph (three bars) and the
// search glyph (a magnifier). They are designed on a 40 × 40 canvas whose y grows upward; drawing
// fits that canvas into a target rectangle of the tree's space (y downward) and turns it over.
#pragma once

#include "Platform/Layer/Geometry.h"

typedef struct _cairo cairo_t;

enum class glyph_resizing { aspect_fit = 0, aspect_fill = 1, stretch = 2, center = 3 };

class StyleKitName {
 public:
  // The design canvas.
  static constexpr nova::layer::Rect design_rect{0, 0, 40, 40};

  // Where the canvas goes in the target: the design rectangle itself for a target equal to it or
  // a 0 × 0 target at the origin; else scaled as the mode says and centred in the target.
  static nova::layer::Rect fitted_rect(const nova::layer::Rect& target, glyph_resizing resizing);

  static void draw_menu(cairo_t* cr, const nova::layer::Rect& target, glyph_resizing resizing);
  static void draw_search(cairo_t* cr, const nova::layer::Rect& target, glyph_resizing resizing);
  // Into the design rectangle, fitted.
  static void draw_menu(cairo_t* cr);
  static void draw_search(cairo_t* cr);
};

/*
 * Draws the menu and search glyphs in black with cairo, from shapes laid out on a 40 by 40 canvas.
 * The target goes through fitted_rect, draw_fitted maps the canvas onto the result, and the glyph
 * functions then work in canvas coordinates alone. Saving and restoring around them keeps the
 * caller's transform and source unchanged.
 */
#include "Toolkit/Layer/StyleKitName.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using nova::layer::Rect;

namespace {

constexpr double design_size = 40;

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// Saves the state, maps the canvas (y upward) onto the fitted rectangle, draws, restores.
template <class Draw>
void draw_fitted(cairo_t* cr, const Rect& target, glyph_resizing resizing, Draw draw) {
  Rect fitted = StyleKitName::fitted_rect(target, resizing);
  // Scaling by zero would put the cairo context into an error state; the negated test also stops
  // NaN.
  if (!(fitted.width() > 0) || !(fitted.height() > 0)) return;
  cairo_save(cr);
  cairo_translate(cr, fitted.min_x(), fitted.min_y());
  cairo_scale(cr, fitted.width() / design_size, fitted.height() / design_size);
  // Flips the y axis: in an 80 by 80 target at the origin, canvas point (3, 35) lands on (6, 10).
  cairo_translate(cr, 0, design_size);
  cairo_scale(cr, 1, -1);
  draw(cr);
  cairo_restore(cr);
}

// A bar from x 3 to x 37 between two heights, with semicircular ends.
void add_bar(cairo_t* cr, double bottom, double top) {
  constexpr double radius = 0.85;
  // The two heights set only the centre line; the thickness is twice the radius, 1.7. Heights 6
  // and 7.71 give a centre of 6.855.
  double middle = (bottom + top) / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, 37 - radius, middle, radius, radians(-90), radians(90));
  cairo_arc(cr, 3 + radius, middle, radius, radians(90), radians(270));
  cairo_close_path(cr);
}

void menu_glyph(cairo_t* cr) {
  cairo_new_path(cr);
  add_bar(cr, 6, 7.71);
  add_bar(cr, 19.65, 21.35);
  add_bar(cr, 33.29, 35);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
}

void search_glyph(cairo_t* cr) {
  constexpr double cx = 17.52;
  constexpr double cy = 22.47;
  // The group confines the clip to this glyph and lets fill and stroke reach the target as one
  // image.
  cairo_push_group(cr);
  cairo_rectangle(cr, 0, 2, 38, 38);
  cairo_clip(cr);
  cairo_new_path(cr);
  // The inner circle.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, 13.03, 0, 2 * std::numbers::pi);
  cairo_close_path(cr);
  // The outline: the handle's upper edge, the long way round the ring, the lower edge and the
  // round end of the handle.
  cairo_new_sub_path(cr);
  cairo_move_to(cr, 37.81, 3.05);
  cairo_line_to(cr, 28.03, 12.84);
  // The angles are about -42.5 and -47.4 degrees. cairo_arc raises an end angle below its start by
  // a full turn, so this sweeps some 355 degrees and leaves the gap where the handle joins.
  cairo_arc(cr, cx, cy, 14.27, std::atan2(12.84 - cy, 28.03 - cx), std::atan2(11.97 - cy, 27.16 - cx));
  cairo_line_to(cr, 36.94, 2.18);
  const double end_x = (36.94 + 37.81) / 2;
  const double end_y = (2.18 + 3.05) / 2;
  const double end_radius = std::hypot(37.81 - 36.94, 3.05 - 2.18) / 2;
  cairo_arc(cr, end_x, end_y, end_radius, std::atan2(2.18 - end_y, 36.94 - end_x),
            std::atan2(3.05 - end_y, 37.81 - end_x));
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  // The path is kept for the stroke, which widens the 1.24 ring by 0.25 on each side.
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.5);
  cairo_stroke(cr);
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
}

}  // namespace

Rect StyleKitName::fitted_rect(const Rect& target, glyph_resizing resizing) {
  bool empty_at_origin = target.origin == nova::layer::Point{0, 0} && target.size == nova::layer::Size{0, 0};
  if (target == design_rect || empty_at_origin) return design_rect;
  double sx = std::abs(target.width() / design_size);
  double sy = std::abs(target.height() / design_size);
  switch (resizing) {
    case glyph_resizing::aspect_fit:
      // For an 80 by 20 target the scales are 2 and 0.5: fit gives 20 by 20, moved right by 30;
      // fill gives 80 by 80, starting 30 before the target's min_y.
      sx = sy = std::min(sx, sy);
      break;
    case glyph_resizing::aspect_fill:
      sx = sy = std::max(sx, sy);
      break;
    case glyph_resizing::stretch:
      break;
    case glyph_resizing::center:
      sx = sy = 1;
      break;
  }
  double width = design_size * sx;
  double height = design_size * sy;
  return {target.min_x() + (target.width() - width) * 0.5, target.min_y() + (target.height() - height) * 0.5, width,
          height};
}

void StyleKitName::draw_menu(cairo_t* cr, const Rect& target, glyph_resizing resizing) {
  draw_fitted(cr, target, resizing, menu_glyph);
}

void StyleKitName::draw_search(cairo_t* cr, const Rect& target, glyph_resizing resizing) {
  draw_fitted(cr, target, resizing, search_glyph);
}

void StyleKitName::draw_menu(cairo_t* cr) { draw_menu(cr, design_rect, glyph_resizing::aspect_fit); }

void StyleKitName::draw_search(cairo_t* cr) { draw_search(cr, design_rect, glyph_resizing::aspect_fit); }

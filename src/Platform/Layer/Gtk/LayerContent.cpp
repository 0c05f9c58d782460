/*
 * Turns one layer's drawn values into GSK render nodes in two stages: look_of samples them into a
 * LayerLook, then make_below_node and make_border_node build from that sample. Sizes, colours and
 * the border come from the look, but the picture, gradient stops, text and drawing callback are
 * read from the layer itself, so a change in those shows in a comparison of looks only through the
 * revision. Opacity is carried in the look but not applied here; whoever combines the two nodes
 * has to apply it.
 */
#include "Platform/Layer/Gtk/LayerContent.h"

#include "Platform/Layer/DrawingLayer.h"
#include "Platform/Layer/GradientLayer.h"
#include "Platform/Layer/Gtk/ImageTexture.h"
#include "Platform/Layer/Gtk/TextLayout.h"
#include "Platform/Layer/Image.h"
#include "Platform/Layer/Layer.h"
#include "Platform/Layer/TextLayer.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace nova::layer {

namespace {

GdkRGBA gdk_color(const Rgba& color) {
  return {static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
          static_cast<float>(color.alpha)};
}

graphene_rect_t area_of(Size size) {
  return GRAPHENE_RECT_INIT(0, 0, static_cast<float>(size.width), static_cast<float>(size.height));
}

// The corner is held to half the shorter side and to zero or more: a 100 by 20 area with radius 30
// gets corners of 10, and a negative radius gives square ones.
GskRoundedRect rounded_area(Size size, double radius) {
  graphene_rect_t area = area_of(size);
  GskRoundedRect rounded;
  float corner = static_cast<float>(std::min({radius, size.width / 2, size.height / 2}));
  gsk_rounded_rect_init_from_rect(&rounded, &area, std::max(corner, 0.0f));
  return rounded;
}

void append_gradient(GtkSnapshot* snapshot, const GradientLayer& gradient, Size size) {
  const auto& colors = gradient.colors();
  if (colors.empty()) return;
  graphene_rect_t area = area_of(size);
  // GSK's linear gradient needs at least two stops, so a single colour becomes a plain fill.
  if (colors.size() == 1) {
    GdkRGBA only = gdk_color(colors.front());
    gtk_snapshot_append_color(snapshot, &only, &area);
    return;
  }
  auto locations = gradient.stop_locations();
  std::vector<GskColorStop> stops;
  float last = 0;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    // Stops must not go back; out-of-range locations are held at the ends.
    float offset = std::clamp(static_cast<float>(locations[i]), 0.0f, 1.0f);
    // Locations 0.6, 0.2 and 1.4 come out as 0.6, 0.6 and 1: a stop that would go back is moved up
    // to the one before it.
    offset = std::max(offset, last);
    last = offset;
    stops.push_back({offset, gdk_color(colors[i])});
  }
  graphene_point_t top = GRAPHENE_POINT_INIT(0, 0);
  graphene_point_t bottom = GRAPHENE_POINT_INIT(0, static_cast<float>(size.height));
  gtk_snapshot_append_linear_gradient(snapshot, &area, &top, &bottom, stops.data(), stops.size());
}

void append_text(GtkSnapshot* snapshot, const TextLayer& text, Size size, const Rgba& color) {
  if (text.text_kind() == TextKind::none || text.text().empty()) return;
  graphene_rect_t area = area_of(size);
  // Text is clipped to the layer's area even when the layer does not mask to its bounds, so long
  // or tall text cannot spill out.
  gtk_snapshot_push_clip(snapshot, &area);
  PangoLayout* layout = make_text_layout(text, size.width);
  GdkRGBA foreground = gdk_color(color);
  gtk_snapshot_append_layout(snapshot, layout, &foreground);
  g_object_unref(layout);
  gtk_snapshot_pop(snapshot);
}

void append_drawing(GtkSnapshot* snapshot, const DrawingLayer& drawing, Size size) {
  if (!drawing.drawing()) return;
  graphene_rect_t area = area_of(size);
  cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &area);
  drawing.drawing()(cr, size);
  // The context belongs to this function and must be released before the snapshot is turned into a
  // node.
  cairo_destroy(cr);
}

}  // namespace

LayerLook look_of(const Layer& layer) {
  LayerLook look;
  look.revision = layer.revision();
  // Only the size is taken: a change of the bounds' origin, as in scrolling, leaves the look equal
  // and the layer's own nodes reusable.
  look.size = layer.drawn_bounds().size;
  look.opacity = layer.drawn_opacity();
  look.background = layer.drawn_background_color();
  look.border_color = layer.drawn_border_color();
  look.border_width = layer.drawn_border_width();
  look.corner_radius = layer.drawn_corner_radius();
  look.masks_to_bounds = layer.masks_to_bounds();
  if (const auto* text = dynamic_cast<const TextLayer*>(&layer)) look.foreground = text->drawn_foreground_color();
  return look;
}

GskRenderNode* make_below_node(const Layer& layer, const LayerLook& look) {
  // Written as a negated comparison so that a NaN size is turned away along with zero and negative
  // ones.
  if (!(look.size.width > 0) || !(look.size.height > 0)) return nullptr;
  GtkSnapshot* snapshot = gtk_snapshot_new();
  graphene_rect_t area = area_of(look.size);
  if (look.background.alpha > 0) {
    GdkRGBA background = gdk_color(look.background);
    // The background follows the corner radius whether or not the layer masks; this clip is popped
    // at once so that it does not cut the contents as well.
    if (look.corner_radius > 0) {
      GskRoundedRect rounded = rounded_area(look.size, look.corner_radius);
      gtk_snapshot_push_rounded_clip(snapshot, &rounded);
      gtk_snapshot_append_color(snapshot, &background, &area);
      gtk_snapshot_pop(snapshot);
    } else {
      gtk_snapshot_append_color(snapshot, &background, &area);
    }
  }
  // The picture, text, gradient or drawing is the layer's contents: clipped like the sublayers
  // when the layer masks to its bounds.
  bool clip = look.masks_to_bounds;
  if (clip) {
    GskRoundedRect rounded = rounded_area(look.size, look.corner_radius);
    gtk_snapshot_push_rounded_clip(snapshot, &rounded);
  }
  if (const auto& image = layer.contents()) {
    if (GdkTexture* texture = texture_for(*image)) gtk_snapshot_append_texture(snapshot, texture, &area);
  }
  if (const auto* gradient = dynamic_cast<const GradientLayer*>(&layer))
    append_gradient(snapshot, *gradient, look.size);
  if (const auto* text = dynamic_cast<const TextLayer*>(&layer))
    append_text(snapshot, *text, look.size, look.foreground);
  if (const auto* drawing = dynamic_cast<const DrawingLayer*>(&layer)) append_drawing(snapshot, *drawing, look.size);
  if (clip) gtk_snapshot_pop(snapshot);
  // The result is null when nothing was appended, for example with a clear background and no
  // contents.
  return gtk_snapshot_free_to_node(snapshot);
}

GskRenderNode* make_border_node(const LayerLook& look) {
  if (!(look.border_width > 0) || !(look.border_color.alpha > 0)) return nullptr;
  if (!(look.size.width > 0) || !(look.size.height > 0)) return nullptr;
  GtkSnapshot* snapshot = gtk_snapshot_new();
  // The border lies inside this outline, growing inwards from the layer's edge by its width.
  GskRoundedRect rounded = rounded_area(look.size, look.corner_radius);
  float width = static_cast<float>(look.border_width);
  const float widths[4] = {width, width, width, width};
  GdkRGBA color = gdk_color(look.border_color);
  const GdkRGBA colors[4] = {color, color, color, color};
  gtk_snapshot_append_border(snapshot, &rounded, widths, colors);
  return gtk_snapshot_free_to_node(snapshot);
}

}  // namespace nova::layer

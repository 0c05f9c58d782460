/*
 * Replacing the drawing function and asking for a redraw both report a drawn change of the
 * contents.
 */
#include "Platform/Layer/DrawingLayer.h"

#include "Platform/Layer/PropertyKeys.h"

namespace nova::layer {

void DrawingLayer::set_drawing(Drawing drawing) {
  drawing_ = std::move(drawing);
  did_change(keys::contents, Change::drawn);
}

void DrawingLayer::set_needs_display() { did_change(keys::contents, Change::drawn); }

}  // namespace nova::layer

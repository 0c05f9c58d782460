// A layer whose picture a function draws with Cairo: the host calls it with a context whose
// origin is the layer's top-left corner and the layer's bounds size, each time the layer's
// drawing is made anew (after a change of the layer, or set_needs_display). The drawing must not
// change the tree.
//
//   auto glyph = nova::layer::DrawingLayer::create();
//   glyph->set_drawing([](cairo_t* cr, nova::layer::Size size) { ... });
#pragma once

#include "Platform/Layer/Layer.h"

#include <functional>

typedef struct _cairo cairo_t;

namespace nova::layer {

class DrawingLayer : public Layer {
 public:
  using Drawing = std::function<void(cairo_t* cr, Size size)>;

  static std::shared_ptr<DrawingLayer> create() { return std::make_shared<DrawingLayer>(); }

  const Drawing& drawing() const { return drawing_; }
  void set_drawing(Drawing drawing);
  // What the drawing shows changed: the host draws it again.
  void set_needs_display();

 private:
  Drawing drawing_;
};

}  // namespace nova::layer

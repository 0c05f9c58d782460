// Places a layer's sublayers when the layer lays out (Layer::layout_sublayers).
#pragma once

namespace nova::layer {

class Layer;

class LayoutManager {
 public:
  virtual ~LayoutManager() = default;
  virtual void layout_sublayers(Layer& layer) = 0;
};

}  // namespace nova::layer

// Told after each move of a drag view, after the view's own dragged_block.
#pragma once

class OVLDragView;

class OVLDragViewProtocol {
 public:
  virtual ~OVLDragViewProtocol() = default;
  virtual void did_drag(OVLDragView& view) = 0;
};

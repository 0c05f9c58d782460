// A layer the user moves with the mouse: freely, only vertically or only horizontally, kept inside
// its superlayer unless canDragOutOfSuperYiew, telling dragged_block and then the delegate after
// every move. Moves follow the pointer event by event (relative to the previous event), so after
// the clamp held the layer, moving back starts at once from where it stopped.
#pragma once

#include "Toolkit/Layer/OVLDragViewProtocol.h"
#include "Toolkit/Layer/OVLView.h"

#include <functional>
#include <memory>

enum class ovl_drag { free = 0, vertical = 1, horizontal = 2 };

class OVLDragView : public OVLView {
 public:
  // Where the pointer was (host coordinates) when the drag began, and at the last drag event.
  nova::layer::Point my_startDragPoint;
  nova::layer::Point my_previousDragPoint;
  ovl_drag drag_type = ovl_drag::free;
  bool canDragOutOfSuperYiew = false;
  std::function<void(OVLDragView&)> dragged_block;
  std::weak_ptr<OVLDragViewProtocol> drag_delegatex;

  // The origin the layer may take: unchanged when it may leave its superlayer; otherwise not
  // below 0 and not past the superlayer's far edges (the far edge wins for a layer larger than
  // its superlayer).
  virtual nova::layer::Point clamp_origin(nova::layer::Point origin) const;

  bool accepts_drag(const OVLEvent&) override { return true; }
  void drag_began(const OVLEvent& event) override;
  void mouse_dragged(const OVLEvent& event) override;
};

/*
 * Turns pointer movement into frame changes. drag_began must come first, since the first move is
 * measured from the point it stores; each mouse_dragged then adds one step, clamps the origin and
 * notifies.
 */
#include "Toolkit/Layer/OVLDragView.h"

#include "Platform/Layer/Transaction.h"

#include <algorithm>

void OVLDragView::drag_began(const OVLEvent& event) {
  OVLView::drag_began(event);
  my_startDragPoint = event.point;
  my_previousDragPoint = event.point;
}

void OVLDragView::mouse_dragged(const OVLEvent& event) {
  // Host coordinates grow downward like the layers'.
  double dx = event.point.x - my_previousDragPoint.x;
  double dy = event.point.y - my_previousDragPoint.y;
  my_previousDragPoint = event.point;
  if (drag_type == ovl_drag::vertical) dx = 0;
  if (drag_type == ovl_drag::horizontal) dy = 0;
  auto current = frame();
  {
    // The transaction closes before the callbacks, so layer changes they make fall outside it.
    nova::layer::ScopedTransaction quiet(true);
    auto origin = clamp_origin({current.origin.x + dx, current.origin.y + dy});
    set_frame({origin, current.size});
  }
  if (dragged_block) dragged_block(*this);
  if (auto delegate = drag_delegatex.lock()) delegate->did_drag(*this);
}

nova::layer::Point OVLDragView::clamp_origin(nova::layer::Point origin) const {
  if (canDragOutOfSuperYiew) return origin;
  origin.x = std::max(0.0, origin.x);
  origin.y = std::max(0.0, origin.y);
  if (const auto* parent = superlayer()) {
    auto own = frame().size;
    auto outer = parent->frame().size;
    // Tested after the zero limit so that it wins: a layer 120 high in a superlayer of 100 ends at
    // y = −20.
    if (origin.y > outer.height - own.height) origin.y = outer.height - own.height;
    if (origin.x > outer.width - own.width) origin.x = outer.width - own.width;
  }
  return origin;
}

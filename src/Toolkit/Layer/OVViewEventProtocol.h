// The event operations every toolkit layer answers (OVLView gives the defaults). The hosting
// controller asks the accepts_* questions up the superlayer chain and hands the event to the
// first layer that says yes; the others are notifications.
#pragma once

#include "Toolkit/Layer/OVLEvent.h"

#include <memory>

namespace Gio {
class MenuModel;
}

class OVViewEventProtocol {
 public:
  virtual ~OVViewEventProtocol() = default;

  virtual bool accepts_first_responder(const OVLEvent& event) = 0;
  virtual bool accepts_scroll_wheel(const OVLEvent& event) = 0;
  virtual bool accepts_mouse_down(const OVLEvent& event) = 0;
  virtual bool accepts_menu(const OVLEvent& event) = 0;
  virtual bool accepts_key_events(const OVLEvent& event) = 0;
  virtual bool accepts_drag(const OVLEvent& event) = 0;
  virtual void drag_began(const OVLEvent& event) = 0;
  virtual void drag_ended(const OVLEvent& event) = 0;
  virtual bool accepts_mouse_over(const OVLEvent& event) = 0;
  virtual bool accepts_touch_drag(const OVLEvent& event) = 0;
  // The answer is not used by the caller.
  virtual bool touches_moved(const OVLEvent& event) = 0;
  virtual void scroll_wheel(const OVLEvent& event) = 0;
  virtual void mouse_down(const OVLEvent& event) = 0;
  // The context menu for the event, or none.
  virtual std::shared_ptr<Gio::MenuModel> menu_for_event(const OVLEvent& event) = 0;
  virtual void right_mouse_up(const OVLEvent& event) = 0;
  virtual void mouse_dragged(const OVLEvent& event) = 0;
  virtual void mouse_up(const OVLEvent& event) = 0;
  virtual void mouse_entered(const OVLEvent& event) = 0;
  virtual void mouse_exited(const OVLEvent& event) = 0;
  // True when the layer handled the key; false passes it on to the next responder.
  virtual bool key_down(const OVLEvent& event) = 0;
};

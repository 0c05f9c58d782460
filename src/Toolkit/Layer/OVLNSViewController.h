// The controller of one hosted layer tree: its view holds the host widget (OVLNSControllerView)
// whose root layer, an OVLHostView, carries the tree. It hands each input event to the one layer
// that takes it: hit testing finds the first OVLView under the pointer, and the walk up its
// superlayers finds the first that accepts the kind of event. Between events it remembers the
// layers of the press, the drag, the right press, the touch sequence, the hover and the keyboard
// focus (it holds them, even after they left the tree, until it clears them), and it carries
// appearance changes down the tree.
//
// Make controllers with std::make_shared (the host widget refers back to them weakly). Coordinates
// grow downward: the event's point is in the host's coordinates, the root layer's outer space.
// Main thread only.
#pragma once

#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Layer/OVLEvent.h"
#include "Toolkit/Layer/OVLHostView.h"

#include <memory>

namespace Gio {
class MenuModel;
}
namespace nova::layer {
class Host;
}

class OVLNSControllerView;

class OVLNSViewController : public VLMViewController {
 public:
  OVLNSViewController();
  ~OVLNSViewController() override;

  // dark_mode (VLMViewController's) is the controller's last appearance answer.
  // The root layer of the tree, made when the view loads.
  std::shared_ptr<OVLHostView> my_host_layer;
  // The layer that receives keyboard events.
  std::shared_ptr<OVLView> my_first_responder;
  // The hover target.
  std::shared_ptr<OVLView> my_mouse_over;
  // The layer dragged between mouse down and mouse up.
  std::shared_ptr<OVLView> my_dragging;
  // The layer following a touch sequence.
  std::shared_ptr<OVLView> my_touch_dragging;
  // The layers that took the current left and right presses.
  std::shared_ptr<OVLView> my_mouse_down;
  std::shared_ptr<OVLView> my_right_mouse_down;

  // The controller's flag, apply_appearance, then the host layer's flag and a dark-mode refresh
  // of every layer of its sub_views, in order.
  virtual void update_dark_mode();
  // The host's appearance (the desktop's before the view loads).
  bool is_dark_mode() const override;
  // The context menu of the layer under the pointer, or none.
  virtual std::shared_ptr<Gio::MenuModel> menu_for_event(const OVLEvent& event);
  // The first OVLView at or above the layer under the event's point, or none.
  virtual std::shared_ptr<OVLView> hit_layer(const OVLEvent& event);

  // Routes an event by its kind. True when it ends here; false when it goes on to the next
  // responder (a key the first responder did not handle, a key up it accepts).
  bool handle_event(const OVLEvent& event);

  void mouse_down(const OVLEvent& event);
  void mouse_dragged(const OVLEvent& event);
  void mouse_up(const OVLEvent& event);
  void right_mouse_down(const OVLEvent& event);
  void right_mouse_up(const OVLEvent& event);
  void mouse_moved(const OVLEvent& event);
  void mouse_entered(const OVLEvent& event);
  void mouse_exited(const OVLEvent& event);
  void scroll_wheel(const OVLEvent& event);
  void touches_began(const OVLEvent& event);
  void touches_moved(const OVLEvent& event);
  void touches_ended(const OVLEvent& event);
  // False passes the key on (Tab and Shift+Tab when no layer takes them).
  bool key_down(const OVLEvent& event);
  bool key_up(const OVLEvent& event);
  void flags_changed(const OVLEvent& event);

  // The host widget, or null before the view loads.
  OVLNSControllerView* host_view() const { return host_view_; }

 protected:
  // The background view holding the host widget, whose tree gets a new host layer.
  void load_view() override;
  // The dark flag, then apply_appearance (setup_view is not called).
  void view_did_load() override;
  // The host layer of a tree shown by `host`: `bounds` as its frame, the host as its nsview and
  // its sub-views', the host window's scale (2.0 without a window) and its own dark answer.
  void make_host_layer(const std::shared_ptr<nova::layer::Host>& host, const nova::layer::Rect& bounds);

 private:
  using Question = bool (OVLView::*)(const OVLEvent&);
  // From the hit layer up: the first OVLView whose answer is true.
  std::shared_ptr<OVLView> acceptor(const std::shared_ptr<OVLView>& hit, const OVLEvent& event, Question question);
  void choose_first_responder(const std::shared_ptr<OVLView>& hit, const OVLEvent& event);

  OVLNSControllerView* host_view_ = nullptr;
};

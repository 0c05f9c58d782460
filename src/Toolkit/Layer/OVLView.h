// The base of every toolkit view: a layer that knows the host its tree is shown in (`nsview`),
// takes its contents scale from the host's window (2.0 without one), carries a dark-mode flag,
// can switch its implicit animations off, and answers the event operations the hosting
// controller routes to it.
//
// Make views with OVLView::make<T>(…): the fields get their defaults, then setup_layer runs.
// Put them into a tree with add_sub_view, which hands them the host first. Main thread only.
#pragma once

#include "Platform/Layer/Layer.h"
#include "Toolkit/Layer/OVViewEventProtocol.h"

#include <memory>
#include <vector>

namespace nova::layer {
class Host;
}

class OVLView : public nova::layer::Layer, public OVViewEventProtocol {
 public:
  template <class T = OVLView, class... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    auto view = std::make_shared<T>(std::forward<Args>(args)...);
    view->setup_layer();
    return view;
  }

  OVLView() = default;
  ~OVLView() override;

  // The layer draws for a dark appearance.
  bool dark_mode = false;
  // Every action lookup answers the null action: no implicit animations.
  bool disable_implicit_animation = false;
  // Written by the hosting controller only.
  bool my_first_responder = false;
  // Between drag_began and drag_ended.
  bool my_is_dragging = false;
  // Written by the hosting controller only.
  bool my_mouse_is_over = false;
  // The host of the tree this layer belongs to.
  std::weak_ptr<nova::layer::Host> nsview;
  // The layer observes its own "bounds" (observe_bounds).
  bool registered_bound_listener = false;

  // Masks to bounds, contents scale 2.0.
  virtual void setup_layer();
  // No implicit animations from now on; running animations are removed and the actions of
  // "onOrderIn", "onOrderOut", "sublayers", "contents" and "bounds" become the null action.
  virtual void disable_implicit_animations();
  // dark_mode from is_dark_mode, then dark_mode_changed.
  virtual void refresh_dark_mode();
  virtual void dark_mode_changed() {}
  // The host's appearance; without a host, the desktop's current one (OVLAppearance).
  virtual bool is_dark_mode() const;
  // Every OVLView below this layer, depth first in pre-order. A layer's sublayers count only
  // when all of them are OVLViews: one text or gradient layer among them hides them all.
  virtual std::vector<std::shared_ptr<OVLView>> sub_views();
  // With a host: each sublayer (under the same rule) gets it, passes it down, then updates its
  // backing. Without one nothing happens. This layer's own nsview is the caller's to set.
  virtual void set_nsview_recursively(const std::shared_ptr<nova::layer::Host>& host);
  // The contents scale of the host's window (2.0 without a host or window), then dark_mode from
  // is_dark_mode, then dark_mode_changed.
  virtual void update_backing();

  bool accepts_first_responder(const OVLEvent&) override { return false; }
  bool accepts_scroll_wheel(const OVLEvent&) override { return false; }
  // The answer of accepts_drag.
  bool accepts_mouse_down(const OVLEvent& event) override { return accepts_drag(event); }
  bool accepts_menu(const OVLEvent&) override { return false; }
  bool accepts_key_events(const OVLEvent&) override { return false; }
  bool accepts_drag(const OVLEvent&) override { return false; }
  void drag_began(const OVLEvent&) override { my_is_dragging = true; }
  void drag_ended(const OVLEvent&) override { my_is_dragging = false; }
  bool accepts_mouse_over(const OVLEvent&) override { return false; }
  bool accepts_touch_drag(const OVLEvent&) override { return false; }
  bool touches_moved(const OVLEvent&) override { return false; }
  void scroll_wheel(const OVLEvent&) override {}
  void mouse_down(const OVLEvent&) override {}
  std::shared_ptr<Gio::MenuModel> menu_for_event(const OVLEvent&) override { return nullptr; }
  void right_mouse_up(const OVLEvent&) override {}
  void mouse_dragged(const OVLEvent&) override {}
  void mouse_up(const OVLEvent&) override {}
  void mouse_entered(const OVLEvent&) override {}
  void mouse_exited(const OVLEvent&) override {}
  bool key_down(const OVLEvent&) override { return false; }
  // After each change of the layer's bounds, once observe_bounds has run.
  virtual void bounds_changed() {}

  // The one way a view enters a tree: it takes this layer's host, passes it down, updates its
  // backing, and becomes the last sublayer.
  void add_sub_view(const std::shared_ptr<OVLView>& child);
  // The same, but the child becomes the first sublayer (drawn behind the others).
  void add_sub_view_at_back(const std::shared_ptr<OVLView>& child);

  // The null action while the host is in a live resize or implicit animations are off.
  ActionAnswer delegate_action_for_key(std::string_view key) const override;

 protected:
  // Starts the bounds_changed calls (once; sets registered_bound_listener).
  void observe_bounds();

 private:
  void join_tree(const std::shared_ptr<OVLView>& child);

  ObserverId bounds_observer_ = 0;
};

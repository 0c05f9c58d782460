// A window reference that does not keep the window alive and reads as null once it is gone;
// for callers that hold on to a window across a hop to the main queue. Main thread only.
#pragma once

#include <memory>

namespace Gtk {
class Window;
}

namespace nova::ui {

class WeakWindow {
 public:
  WeakWindow() = default;
  explicit WeakWindow(Gtk::Window* window);
  Gtk::Window* get() const;
  explicit operator bool() const { return get() != nullptr; }

 private:
  struct Ref;
  std::shared_ptr<Ref> ref_;
};

}  // namespace nova::ui

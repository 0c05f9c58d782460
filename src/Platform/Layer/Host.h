// What a layer tree is shown in: the drawing widget that holds its root layer (Layer::set_host).
// The layers ask it whether they are on screen, which scale and appearance its window has and
// whether it is being resized, and tell it when something drawn changed or an animation began.
#pragma once

#include <optional>

namespace nova::layer {

struct InputEvent;

class Host {
 public:
  virtual ~Host() = default;

  // True while the host is on screen. Animations of a tree whose host is not mapped (or that has
  // no host) are not run: the drawn values jump to the model values at once.
  virtual bool is_mapped() const = 0;
  // Pixels per point of the window that shows the host; none while it is in no window.
  virtual std::optional<double> window_scale() const = 0;
  // True when the host's appearance is the dark one.
  virtual bool dark_appearance() const = 0;
  // True while the host's size is changing (its window being resized).
  virtual bool in_live_resize() const = 0;

  // An animation began in the host's tree: step AnimationDriver::shared() on each frame and
  // redraw while AnimationDriver::shared().has_animations(this).
  virtual void animations_started() {}
  // Something drawn in the host's tree changed.
  virtual void needs_display() {}

  // The event that the host's window is delivering right now (to this host or another one of
  // that window), or none.
  virtual const InputEvent* current_event() const { return nullptr; }
};

}  // namespace nova::layer

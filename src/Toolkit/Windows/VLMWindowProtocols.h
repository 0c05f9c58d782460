// What a window controller tells and asks of the objects around it.
#pragma once

#include "Toolkit/Helpers/VLMGeometry.h"

#include <memory>
#include <optional>

namespace Gtk {
class Window;
}

class VLMGenericWindowController;

// The keeper of the window controllers that are open (the application delegate, the presenter's
// window manager): told when one opens and when its window has closed.
class VLMManageWindowControllerProtocol {
 public:
  virtual ~VLMManageWindowControllerProtocol() = default;
  virtual void window_controller_opened(const std::shared_ptr<VLMGenericWindowController>& controller) = 0;
  virtual void window_controller_closed(const std::shared_ptr<VLMGenericWindowController>& controller) = 0;
};

// A content controller that makes the window it is shown in.
class VLMWindowGeneratorProtocol {
 public:
  virtual ~VLMWindowGeneratorProtocol() = default;
  virtual std::optional<VLMSize> preferred_content_size() const = 0;
  // A new window of the generator's own kind; the window controller sizes and keeps it.
  virtual std::unique_ptr<Gtk::Window> make_generated_window() = 0;
};

// Told when the window is about to close (by the user or by a call).
class VLMWindowDelegateProtocol {
 public:
  virtual ~VLMWindowDelegateProtocol() = default;
  virtual void window_will_close() = 0;
};

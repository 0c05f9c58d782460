// Showing an error to the user: an alert titled with the application's display title and
// carrying the error's own text, as a sheet on the controller's window or on the given window,
// else modal for the whole application. Callable from any thread: it always hops to the main
// queue first and shows the alert after the caller has returned.
#pragma once

#include "Core/Errors/VLMError.h"

#include <memory>

namespace Gtk {
class Window;
}
class VLMViewController;

class VLMErrorUtility {
 public:
  static void present_error(const VLMError& error, const std::shared_ptr<VLMViewController>& controller = nullptr,
                            Gtk::Window* window = nullptr);
};

// Adopted by objects that report errors to the user; by default an application-modal alert.
class VLMErrorProtocol {
 public:
  virtual ~VLMErrorProtocol() = default;
  virtual void show_error(const VLMError& error) { VLMErrorUtility::present_error(error, nullptr, nullptr); }
};

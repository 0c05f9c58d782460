// Showing a controller a moment later: as a sheet of a parent controller's window, or in a
// window of its own, modal for the application or not. The window is kept by the presenter's
// window manager until it closes.
#pragma once

#include "Toolkit/Windows/VLMWindowProtocols.h"

#include <chrono>
#include <memory>
#include <vector>

class VLMViewController;

class VLMPresenterUtility {
 public:
  // One second later on the main queue. With a parent (whose view is in a window), the
  // controller's view is shown in a sheet of that window; otherwise in a window made by a
  // VLMGenericWindowController (the controller's own when it is a window generator), shown
  // modally (nova::ui::ModalRun) or not.
  static void present_after_delay(std::shared_ptr<VLMViewController> controller,
                                  std::shared_ptr<VLMViewController> parent, bool modal);

  // The keeper of the windows presented here.
  static std::shared_ptr<VLMManageWindowControllerProtocol> window_manager();
  // The window controllers it keeps right now (newest last).
  static std::vector<std::shared_ptr<VLMGenericWindowController>> presented_window_controllers();

  static constexpr std::chrono::seconds delay{1};
};

/*
 * Makes the window that hosts the list of action records: make goes through create_window, the
 * content comes from make_content_view_controller, and window_ready sets the localized title once
 * there is a window to carry it.
 */
#include "Actions/Window/VLMActionWindowController.h"

#include "Actions/Window/VLMActionTableViewController.h"
#include "Core/Utilities/VLMLocalized.h"

#include <gtkmm/window.h>

std::shared_ptr<VLMGenericWindowController> VLMActionWindowController::make(
    const std::shared_ptr<VLMManageWindowControllerProtocol>& owner, const std::string& frame_key) {
  return create_window<VLMActionWindowController>(owner, frame_key, nullptr, nullptr);
}

std::shared_ptr<VLMViewController> VLMActionWindowController::make_content_view_controller() {
  return std::make_shared<VLMActionTableViewController>();
}

void VLMActionWindowController::window_ready() {
  if (Gtk::Window* shown = window()) shown->set_title(vlm_localized("Actions"));
}

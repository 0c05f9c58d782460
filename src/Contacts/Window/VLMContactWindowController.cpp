/*
 * Ties the contacts table to the generic window code: make() passes this class to create_window(),
 * one hook builds a new table controller on each call, and the other sets the localized title if a
 * window exists.
 */
#include "Contacts/Window/VLMContactWindowController.h"

#include "Contacts/Window/VLMContactTableViewController.h"
#include "Core/Utilities/VLMLocalized.h"

#include <gtkmm/window.h>

std::shared_ptr<VLMGenericWindowController> VLMContactWindowController::make(
    const std::shared_ptr<VLMManageWindowControllerProtocol>& owner, const std::string& frame_key) {
  return create_window<VLMContactWindowController>(owner, frame_key, nullptr, nullptr);
}

std::shared_ptr<VLMViewController> VLMContactWindowController::make_content_view_controller() {
  return std::make_shared<VLMContactTableViewController>();
}

void VLMContactWindowController::window_ready() {
  if (Gtk::Window* shown = window()) shown->set_title(vlm_localized("Contacts"));
}

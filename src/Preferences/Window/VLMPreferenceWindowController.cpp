/*
 * Supplies the preferences window and its first pane, and fits the window to whichever pane is
 * shown. Once the window exists, window_ready adds the title and the toolbar and sends the first
 * pane through show_pane, the path that toolbar clicks take later.
 */
#include "Preferences/Window/VLMPreferenceWindowController.h"

#include "Core/Utilities/VLMLocalized.h"
#include "Preferences/Panes/VLMPrefGeneralViewController.h"
#include "Preferences/Window/VLMPreferenceToolBar.h"
#include "Preferences/Window/VLMPreferenceWindow.h"
#include "Toolkit/Controllers/VLMViewController.h"

#include <gtkmm/widget.h>

std::shared_ptr<VLMGenericWindowController> VLMPreferenceWindowController::make(
    const std::shared_ptr<VLMManageWindowControllerProtocol>& owner, const std::string& frame_key) {
  return create_window<VLMPreferenceWindowController>(owner, frame_key, nullptr, nullptr);
}

std::unique_ptr<Gtk::Window> VLMPreferenceWindowController::make_window() {
  return std::make_unique<VLMPreferenceWindow>();
}

std::shared_ptr<VLMViewController> VLMPreferenceWindowController::make_content_view_controller() {
  return std::make_shared<VLMPrefGeneralViewController>();
}

void VLMPreferenceWindowController::window_ready() {
  Gtk::Window* shown = window();
  if (!shown) return;
  shown->set_title(vlm_localized("Preferences"));
  toolbar_ = VLMPreferenceToolBar::make(*shown);
  if (auto first = content_view_controller()) show_pane(first);
}

void VLMPreferenceWindowController::show_pane(std::shared_ptr<VLMViewController> pane) {
  Gtk::Window* shown = window();
  if (!shown || !pane) return;
  const VLMSize size = pane->preferred_content_size().value_or(VLMSize{500, 400});
  // The casts drop fractions, so a width of 500.8 becomes 500.
  const int width = static_cast<int>(size.width);
  const int height = static_cast<int>(size.height);
  // The view gets its size before the pane is moved into the controller; after the move this
  // pointer is empty and must not be used.
  pane->view().set_size_request(width, height);
  set_content_view_controller(std::move(pane));
  shown->set_default_size(width, height);
}

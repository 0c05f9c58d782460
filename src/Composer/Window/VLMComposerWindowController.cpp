/*
 * Supplies the composer's window and content to the generic window controller, then links the two
 * so that the window can ask the content about closing and focus moves.
 */
#include "Composer/Window/VLMComposerWindowController.h"

#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Window/VLMComposerWindow.h"

std::unique_ptr<Gtk::Window> VLMComposerWindowController::make_window() {
  auto window = std::make_unique<VLMComposerWindow>();
  // A size request is a lower bound, so the user can enlarge the window but not shrink it below
  // this.
  window->set_size_request(static_cast<int>(composer_size.width), static_cast<int>(composer_size.height));
  return window;
}

std::shared_ptr<VLMViewController> VLMComposerWindowController::make_content_view_controller() {
  return std::make_shared<VLMComposerViewController>();
}

void VLMComposerWindowController::window_ready() {
  // Until this is set, the window has no one to ask and ignores requests to close.
  if (VLMComposerWindow* window = composer_window()) window->composer_window_delegatex = composer_view_controller();
}

VLMComposerWindow* VLMComposerWindowController::composer_window() const {
  return dynamic_cast<VLMComposerWindow*>(window());
}

std::shared_ptr<VLMComposerViewController> VLMComposerWindowController::composer_view_controller() const {
  return std::dynamic_pointer_cast<VLMComposerViewController>(content_view_controller());
}

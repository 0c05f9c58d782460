#include "Accounts/SignIn/VLMOAuthWindowController.h"

#include "Accounts/SignIn/VLMLoginViewController.h"

#include <gtkmm/window.h>

std::shared_ptr<VLMViewController> VLMOAuthWindowController::make_content_view_controller() {
  return std::make_shared<VLMLoginViewController>();
}

void VLMOAuthWindowController::window_ready() {
  if (window()) window()->set_title("Gmail Login");
}

std::shared_ptr<VLMLoginViewController> VLMOAuthWindowController::login_view_controller() const {
  return std::dynamic_pointer_cast<VLMLoginViewController>(content_view_controller());
}

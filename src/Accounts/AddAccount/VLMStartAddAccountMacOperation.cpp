/*
 * Drives the sign-in window from the main queue. execute queues open_sign_in, the login
 * controller's completion leads to sign_in_finished, and finish queues the closing before it
 * reports the result. Opening and closing share window_controller and modal_session, which tell
 * the closing block what there is to take down.
 */
#include "Accounts/AddAccount/VLMStartAddAccountMacOperation.h"

#include "Accounts/Google/VLMGoogleAuthorizationArchive.h"
#include "Accounts/Google/VLMServiceFetcherGmailOperation.h"
#include "Accounts/SignIn/VLMLoginViewController.h"
#include "Accounts/SignIn/VLMOAuthWindowController.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/ModalRun.h"
#include "Toolkit/Windows/VLMApplicationWindowManager.h"

#include <gtkmm/window.h>

void VLMStartAddAccountMacOperation::execute() {
  window_manager = vlm_application_window_manager();
  if (!window_manager) throw VLMError(operation_error::invalid_parameter);
  auto self = std::static_pointer_cast<VLMStartAddAccountMacOperation>(shared_operation());
  nova::DispatchQueue::main()->async([self] { self->open_sign_in(); });
}

void VLMStartAddAccountMacOperation::open_sign_in() {
  // The operation may have finished or been cancelled while this block waited in the queue; a
  // window opened then would have no step left to serve.
  if (is_finished() || is_cancelled()) return;
  // This runs from a queued block after execute has returned, so the error goes to finish instead
  // of being thrown.
  try {
    config = VLMGmailUtility::make_oauth_config();
  } catch (const VLMError& error) {
    finish(VLMValue(), error);  // no sign-in without its secrets: no window either
    return;
  }
  config->mail = mail;
  window_controller =
      VLMGenericWindowController::create_window<VLMOAuthWindowController>(window_manager, "", nullptr, nullptr);

  std::shared_ptr<VLMLoginViewController> login = window_controller->login_view_controller();
  login->config = config;
  login->window_controller = window_controller;
  // A strong pointer in the completion could form a cycle, because this operation holds the window
  // controller through which the login controller is reached.
  std::weak_ptr<VLMStartAddAccountMacOperation> weak = std::static_pointer_cast<VLMStartAddAccountMacOperation>(shared_operation());
  login->completion = [weak](std::optional<VLMError> error, std::optional<nova::google::AuthState> state) {
    if (auto self = weak.lock()) self->sign_in_finished(std::move(error), std::move(state));
  };
  window_controller->set_window_delegate(login);
  // The completion and the delegate are set before the launch, so even an immediate answer finds
  // them in place.
  login->launch_oauth();

  window_controller->show_window();
  // Without a window no modal run begins and modal_session stays false, so closing will not try to
  // stop one.
  if (Gtk::Window* window = window_controller->window()) {
    nova::ui::ModalRun::begin(*window);
    modal_session = true;
  }
}

void VLMStartAddAccountMacOperation::sign_in_finished(std::optional<VLMError> error,
                                                      std::optional<nova::google::AuthState> state) {
  // An error wins even if a state comes with it; having neither counts as a failure too,
  // missing_oauth_state.
  if (error) {
    finish(VLMValue(), error);
    return;
  }
  if (!state) {
    finish(VLMValue(), VLMError(gmail_error::missing_oauth_state));
    return;
  }
  auto authorization = VLMGoogleAuthorizationArchive::from_auth_state(std::move(*state));
  finish(VLMServiceFetcherGmailOperation::make_fetcher_service(authorization), std::nullopt);
}

void VLMStartAddAccountMacOperation::finish(VLMValue result, std::optional<VLMError> error) {
  auto self = std::static_pointer_cast<VLMStartAddAccountMacOperation>(shared_operation());
  // The block's strong pointer keeps the operation, and with it the window controller, alive until
  // the closing has been started.
  nova::DispatchQueue::main()->async([self] { self->close_sign_in(); });
  finish_operation(std::move(result), std::move(error), true);
}

void VLMStartAddAccountMacOperation::close_sign_in() {
  auto self = std::static_pointer_cast<VLMStartAddAccountMacOperation>(shared_operation());
  // Queued once more, so the teardown runs in a later turn of the main queue. It clears the
  // login's completion, which must not be destroyed while that same function is still running.
  nova::DispatchQueue::main()->async([self] {
    if (self->modal_session) {
      // Stops the modal run just when it belongs to this window, leaving one that another window
      // has begun since then alone.
      if (self->window_controller && nova::ui::ModalRun::current_window() == self->window_controller->window()) {
        nova::ui::ModalRun::stop();
      }
      self->modal_session = false;
    }
    // The exchange empties the member first, so a second closing finds null and does nothing.
    if (auto controller = std::exchange(self->window_controller, nullptr)) {
      // Cleared before close, so that nothing the closing sets off can report a second answer.
      if (auto login = controller->login_view_controller()) login->completion = nullptr;
      controller->close();
      if (self->window_manager) self->window_manager->window_controller_closed(controller);
    }
  });
}

#include "Accounts/SignIn/VLMNewsLetterWindow.h"

#include "Core/Logging/VLMLog.h"

#include <cstdio>

VLMAddAccountViewController::VLMNewsLetterWindow::VLMNewsLetterWindow() {
  set_deletable(false);
  set_resizable(false);
  signal_close_request().connect([this] { return !closing_allowed_; }, false);
}

void VLMAddAccountViewController::VLMNewsLetterWindow::close_from_sheet() {
  closing_allowed_ = true;
  close();
}

VLMAddAccountViewController::VLMNewsLetterWindow::~VLMNewsLetterWindow() { log_verbose("deinit " + description()); }

std::string VLMAddAccountViewController::VLMNewsLetterWindow::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return std::string("<VLMNewsLetterWindow: ") + address + ">";
}

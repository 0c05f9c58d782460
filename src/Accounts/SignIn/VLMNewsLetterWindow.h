// The welcome sheet's window: titled, with no close, minimise or resize button, and deaf to
// close requests from elsewhere (a window manager's shortcut), since the sheet is left only
// through GO, which the add-account chain waits for. It notes its release in the log.
#pragma once

#include "Accounts/SignIn/VLMAddAccountViewController.h"

#include <gtkmm/window.h>

#include <string>

class VLMAddAccountViewController::VLMNewsLetterWindow : public Gtk::Window {
 public:
  VLMNewsLetterWindow();
  ~VLMNewsLetterWindow() override;
  std::string description() const;
  // Closes the window (GO's way out).
  void close_from_sheet();

 private:
  bool closing_allowed_ = false;
};

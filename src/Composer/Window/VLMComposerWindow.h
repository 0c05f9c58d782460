// The window of a composer. Every way of closing it (the title bar's button, a window
// controller's close, the quit path) comes to `close`, which hands the decision to the composer;
// only close_now lets the window really close, after which its controller lets go of it and
// the window is destroyed. Every Tab and Shift+Tab move of the focus is offered to the composer
// first. Main thread only.
#pragma once

#include "Composer/Window/VLMComposerWindowProtocol.h"

#include <gtkmm/window.h>

#include <memory>

class VLMComposerWindow : public Gtk::Window {
 public:
  VLMComposerWindow();

  // The composer that decides on closing; held strongly (the window's content).
  std::shared_ptr<VLMComposerWindowProtocol> composer_window_delegatex;

  // Asks the composer; without one the window stays.
  void close();
  // With true, closes the window for real on a later turn of the main queue; false does nothing.
  void close_now(bool flag);
  // True once close_now has let the window go.
  bool closing() const { return closing_; }

 private:
  bool close_requested();
  bool closing_ = false;
};

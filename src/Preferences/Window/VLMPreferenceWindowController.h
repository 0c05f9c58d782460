// The controller of the preferences window (the application delegate keeps at most one, under
// the frame key "preference_framex"): the window titled "Preferences" with its toolbar, opening
// on the General pane. Each pane is shown at its preferred content size, and the window takes
// that size (the size stored under the frame key follows it).
#pragma once

#include "Toolkit/Windows/VLMGenericWindowController.h"

class VLMPreferenceToolBar;

class VLMPreferenceWindowController : public VLMGenericWindowController {
 public:
  // A controller with its window (not shown): the factory the application delegate installs
  // for its preferences window.
  static std::shared_ptr<VLMGenericWindowController> make(const std::shared_ptr<VLMManageWindowControllerProtocol>& owner,
                                                          const std::string& frame_key);

  // The General pane.
  std::shared_ptr<VLMViewController> make_content_view_controller() override;
  // The title and the toolbar, and the first pane's size.
  void window_ready() override;

  VLMPreferenceToolBar* toolbar() const { return toolbar_; }
  // Makes the pane the window's content, at the pane's preferred size (500 x 400 without one).
  void show_pane(std::shared_ptr<VLMViewController> pane);

 protected:
  friend class VLMGenericWindowController;
  VLMPreferenceWindowController() = default;
  std::unique_ptr<Gtk::Window> make_window() override;

 private:
  VLMPreferenceToolBar* toolbar_ = nullptr;
};

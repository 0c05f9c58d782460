// The window controller of a composer: a VLMComposerWindow of 800 x 800 (also its minimum) whose
// content is a new VLMComposerViewController, which decides on the window's closing.
#pragma once

#include "Toolkit/Windows/VLMGenericWindowController.h"

#include <memory>

class VLMComposerViewController;
class VLMComposerWindow;

class VLMComposerWindowController : public VLMGenericWindowController {
 public:
  static constexpr VLMSize composer_size{800, 800};

  VLMSize default_content_size() const override { return composer_size; }
  std::shared_ptr<VLMViewController> make_content_view_controller() override;
  void window_ready() override;

  VLMComposerWindow* composer_window() const;
  std::shared_ptr<VLMComposerViewController> composer_view_controller() const;

 protected:
  friend class VLMGenericWindowController;
  VLMComposerWindowController() = default;
  std::unique_ptr<Gtk::Window> make_window() override;
};

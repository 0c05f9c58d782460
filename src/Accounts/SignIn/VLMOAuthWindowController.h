// The window of the sign-in page: 800 x 800, titled "Gmail Login", showing a new
// VLMLoginViewController.
#pragma once

#include "Toolkit/Windows/VLMGenericWindowController.h"

class VLMLoginViewController;

class VLMOAuthWindowController : public VLMGenericWindowController {
 public:
  VLMSize default_content_size() const override { return {800, 800}; }
  std::shared_ptr<VLMViewController> make_content_view_controller() override;
  void window_ready() override;

  std::shared_ptr<VLMLoginViewController> login_view_controller() const;

 protected:
  friend class VLMGenericWindowController;
  VLMOAuthWindowController() = default;
};

// The window titled "Contacts" that shows the stored contacts (VLMContactTableViewController).
#pragma once

#include "Toolkit/Windows/VLMGenericWindowController.h"

class VLMContactWindowController : public VLMGenericWindowController {
 public:
  // A controller with its window (not shown), the size stored under the frame key.
  static std::shared_ptr<VLMGenericWindowController> make(const std::shared_ptr<VLMManageWindowControllerProtocol>& owner,
                                                          const std::string& frame_key);

  std::shared_ptr<VLMViewController> make_content_view_controller() override;
  void window_ready() override;

 protected:
  friend class VLMGenericWindowController;
  VLMContactWindowController() = default;
};

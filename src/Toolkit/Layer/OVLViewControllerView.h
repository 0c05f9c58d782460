// The root layer of an OVLViewController: it tells its controller, while that lives, each time
// its dark-mode flag was refreshed.
#pragma once

#include "Toolkit/Layer/OVLView.h"

#include <memory>

class OVLViewController;

class OVLViewControllerView : public OVLView {
 public:
  std::weak_ptr<OVLViewController> controller;

  void dark_mode_changed() override;
};

/*
 * Forwards a dark-mode refresh to the controller, which the lock keeps alive during the call.
 */
#include "Toolkit/Layer/OVLViewControllerView.h"

#include "Toolkit/Layer/OVLViewController.h"

void OVLViewControllerView::dark_mode_changed() {
  if (auto owner = controller.lock()) owner->dark_mode_changed(dark_mode);
}

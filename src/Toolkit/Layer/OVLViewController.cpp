/*
 * Builds a controller's root layer lazily and links it back to the controller.
 */
#include "Toolkit/Layer/OVLViewController.h"

#include "Toolkit/Layer/OVLViewControllerView.h"

OVLViewController::OVLViewController() = default;
OVLViewController::~OVLViewController() = default;

const std::shared_ptr<OVLViewControllerView>& OVLViewController::view() {
  if (!view_) {
    auto made = OVLView::make<OVLViewControllerView>();
    made->controller = weak_from_this();
    // view_ is still empty here, so overrides must use the argument: calling view() would make
    // another layer and recurse.
    view_did_load(made);
    view_ = std::move(made);
  }
  return view_;
}

void OVLViewController::view_did_load(const std::shared_ptr<OVLViewControllerView>&) {}

void OVLViewController::dark_mode_changed(bool) {}

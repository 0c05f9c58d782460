#include "Toolkit/Layer/OVLNSControllerView.h"

#include "Toolkit/Layer/OVLNSViewController.h"

OVLNSControllerView::OVLNSControllerView() {
  set_hexpand(true);
  set_vexpand(true);
}

bool OVLNSControllerView::on_input(const nova::layer::InputEvent& event) {
  auto owner = controller.lock();
  return owner && owner->handle_event(event);
}

std::shared_ptr<Gio::MenuModel> OVLNSControllerView::menu_for_input(const nova::layer::InputEvent& event) {
  auto owner = controller.lock();
  return owner ? owner->menu_for_event(event) : nullptr;
}

void OVLNSControllerView::on_appearance_changed() {
  if (auto owner = controller.lock()) owner->update_dark_mode();
}

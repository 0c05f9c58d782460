// The host widget of an OVLNSViewController: it shows the controller's tree and hands it the
// input, asks it for context menus and tells it of appearance changes, while the controller
// lives. Once the controller is gone it refuses the keyboard focus, answers no menu, passes keys
// on and ignores appearance changes.
#pragma once

#include "Platform/Layer/Gtk/LayerWidget.h"

#include <memory>

class OVLNSViewController;

class OVLNSControllerView : public nova::layer::LayerWidget {
 public:
  OVLNSControllerView();

  std::weak_ptr<OVLNSViewController> controller;

 protected:
  bool on_input(const nova::layer::InputEvent& event) override;
  std::shared_ptr<Gio::MenuModel> menu_for_input(const nova::layer::InputEvent& event) override;
  void on_appearance_changed() override;
  bool accepts_focus() const override { return !controller.expired(); }
};

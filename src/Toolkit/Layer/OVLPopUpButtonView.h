// A button that pops up its delegate's menu on a press, just below it: the menu points 5 points
// above the host's bottom edge, 33 points from its left. It never clicks and never tints for its
// status.
#pragma once

#include "Toolkit/Layer/OVLButtonView.h"
#include "Toolkit/Layer/OVLPopUpButtonViewProtocol.h"

#include <memory>

class OVLPopUpButtonView : public OVLButtonView {
 public:
  std::weak_ptr<OVLPopUpButtonViewProtocol> popupbtn_delegatex;

  // Shows the menu in the host widget (a popover); without a host widget it logs
  // "missing nsview" and shows nothing.
  virtual void show_popup_menu(const std::shared_ptr<Gio::MenuModel>& menu, const OVLEvent& event);

  // Pressed look, then the delegate's menu (also while disabled).
  void mouse_down(const OVLEvent& event) override;
  // Back to off; no click.
  void mouse_up(const OVLEvent& event) override;
  void show_status_overlay(button_status) override {}
};

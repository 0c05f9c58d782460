#include "Toolkit/Layer/OVLPopUpButtonView.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Layer/Gtk/LayerWidget.h"
#include "Platform/Layer/Host.h"

namespace {

// The menu points this far below (no delegate) or above (a delegate) the host's bottom edge.
constexpr double menu_gap = 5;
constexpr double menu_x_with_delegate = 33;

}  // namespace

void OVLPopUpButtonView::mouse_down(const OVLEvent& event) {
  status = button_status::mixed;
  render_status(status);
  if (auto delegate = popupbtn_delegatex.lock()) show_popup_menu(delegate->popup_menu(), event);
}

void OVLPopUpButtonView::mouse_up(const OVLEvent&) {
  status = button_status::off;
  render_status(status);
}

void OVLPopUpButtonView::show_popup_menu(const std::shared_ptr<Gio::MenuModel>& menu, const OVLEvent&) {
  auto host = nsview.lock();
  auto* widget = nova::layer::LayerWidget::from_host(host.get());
  if (!widget) {
    log_warn("missing nsview");
    return;
  }
  double y = widget->get_height() + menu_gap;
  nova::layer::Point at = popupbtn_delegatex.lock() ? nova::layer::Point{menu_x_with_delegate, y - 2 * menu_gap}
                                                    : nova::layer::Point{0, y};
  widget->show_menu(menu, at);
}

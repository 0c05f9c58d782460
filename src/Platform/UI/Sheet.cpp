/*
 * Makes one window the modal child of another; everything is set before present, so a new sheet
 * appears already tied to its parent.
 */
#include "Platform/UI/Sheet.h"

#include "Platform/UI/WindowCloseKeys.h"

#include <gtkmm/window.h>

namespace nova::ui {

void present_as_sheet(Gtk::Window& sheet, Gtk::Window& parent) {
  sheet.set_transient_for(parent);
  sheet.set_modal(true);
  sheet.set_destroy_with_parent(true);
  close_with_escape(sheet);
  sheet.present();
}

bool is_sheet_of(const Gtk::Window& window, const Gtk::Window& parent) {
  return window.get_transient_for() == &parent && window.get_modal();
}

}  // namespace nova::ui

#include "Toolkit/Helpers/VLMLabel.h"

#include <gtkmm/label.h>

Gtk::Label* make_label() {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_ellipsize(Pango::EllipsizeMode::END);
  label->set_selectable(false);
  label->set_focusable(false);
  label->set_can_focus(false);
  label->set_xalign(0);
  return label;
}

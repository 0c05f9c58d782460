#include "Toolkit/Layer/OVLNSControllerBbView.h"

#include <gtkmm/binlayout.h>

OVLNSControllerBbView::OVLNSControllerBbView() {
  set_layout_manager(Gtk::BinLayout::create());
  set_hexpand(true);
  set_vexpand(true);
}

OVLNSControllerBbView::~OVLNSControllerBbView() {
  while (Gtk::Widget* child = get_first_child()) child->unparent();
}

void OVLNSControllerBbView::set_child(Gtk::Widget& child) {
  while (Gtk::Widget* old = get_first_child()) old->unparent();
  child.set_parent(*this);
}

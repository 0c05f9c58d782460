#include "Toolkit/WidgetTables/VLMTableCellView.h"

#include <gtkmm/constraintlayout.h>

namespace {

void unparent_children(Gtk::Widget& widget) {
  if (!widget.gobj()) return;
  while (Gtk::Widget* child = widget.get_first_child()) child->unparent();
}

}  // namespace

VLMTableCellView::VLMTableCellView() {
  set_layout_manager(Gtk::ConstraintLayout::create());
  set_hexpand(true);
  // A cell the list lets go of is disposed by GTK before its C++ side goes: its subviews leave
  // it then.
  signal_destroy().connect([this] { unparent_children(*this); });
}

VLMTableCellView::~VLMTableCellView() { unparent_children(*this); }

void VLMTableCellView::set_object(const std::any& object) { object_value = object; }

void VLMTableCellView::add_subview(Gtk::Widget& subview) { subview.set_parent(*this); }

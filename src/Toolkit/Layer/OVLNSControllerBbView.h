// The root view of an OVLNSViewController: it holds the host widget and keeps it filling it.
#pragma once

#include <gtkmm/widget.h>

class OVLNSControllerBbView : public Gtk::Widget {
 public:
  OVLNSControllerBbView();
  ~OVLNSControllerBbView() override;

  // The one child (a managed widget is deleted with this view).
  void set_child(Gtk::Widget& child);
};

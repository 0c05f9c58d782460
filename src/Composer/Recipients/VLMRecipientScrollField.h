// The scroll view of a header row's content field: vertical scrolling only, its scroller shown
// only while scrolling, no border or background. It places the popovers hung on it (the
// suggestions) whenever it is placed itself.
#pragma once

#include <gtkmm/scrolledwindow.h>

class VLMRecipientScrollField : public Gtk::ScrolledWindow {
 public:
  VLMRecipientScrollField();

 protected:
  void size_allocate_vfunc(int width, int height, int baseline) override;
};

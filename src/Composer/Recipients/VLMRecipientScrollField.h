// The scroll view of a header row's content field: vertical scrolling only, its scroller shown
// only while scrolling, no border or background.
#pragma once

#include <gtkmm/scrolledwindow.h>

class VLMRecipientScrollField : public Gtk::ScrolledWindow {
 public:
  VLMRecipientScrollField();
};

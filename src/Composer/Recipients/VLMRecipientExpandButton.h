// The small toggle beside the to row that shows (on) or hides (off) the cc, bcc and reply-to
// rows; its pictures are grey in either appearance.
#pragma once

#include <gtkmm/togglebutton.h>

class VLMRecipientExpandButton : public Gtk::ToggleButton {
 public:
  VLMRecipientExpandButton();
  // The picture of the state, tinted grey.
  void update_images();
};

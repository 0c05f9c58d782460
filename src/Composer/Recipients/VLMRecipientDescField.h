// The grey label at the left of a header row ("To:", "Cc:" …), not editable.
#pragma once

#include <gtkmm/label.h>

class VLMRecipientDescField : public Gtk::Label {
 public:
  VLMRecipientDescField();
};

// A labelled row with a check box titled `button_text`: it opens on when `pref_key` holds the
// integer 1 (off for anything else), and every click stores 1 or 0 under the key.
#pragma once

#include "Preferences/Rows/VLMPrefLabelControlViewController.h"

namespace Gtk {
class CheckButton;
}

class VLMPrefLabelCheckBoxViewController : public VLMPrefLabelControlViewController {
 public:
  VLMPrefLabelCheckBoxViewController();
  ~VLMPrefLabelCheckBoxViewController() override;

  std::string button_text;
  Gtk::CheckButton& button();

  void setup_view() override;
  // The box's state (1 on, 0 off) under `pref_key`; nothing with an empty key.
  void store_state();

 private:
  Gtk::CheckButton* button_ = nullptr;
};

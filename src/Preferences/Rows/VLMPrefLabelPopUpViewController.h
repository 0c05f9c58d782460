// A labelled row with a pop-up of values: `pref_menu`'s entries carry the integers they stand for
// as their tags. When the row is built the pop-up shows the entry whose tag is the integer stored
// under `pref_key` (the first entry when none matches or the key holds no integer). The entries'
// own actions store the choice.
#pragma once

#include "Preferences/Rows/VLMPrefLabelControlViewController.h"
#include "Preferences/Rows/VLMPrefMenuItem.h"

class VLMPrefPopUpButton;

class VLMPrefLabelPopUpViewController : public VLMPrefLabelControlViewController {
 public:
  VLMPrefLabelPopUpViewController();
  ~VLMPrefLabelPopUpViewController() override;

  VLMPrefMenu pref_menu;
  VLMPrefPopUpButton& pop_up_button();

  void setup_view() override;

  static constexpr double pop_up_width = 200;

 private:
  VLMPrefPopUpButton* pop_up_button_ = nullptr;
};

// The General pane (500 x 120): the notification sound and link boxes, and when an opened message
// becomes read.
#pragma once

#include "Preferences/Rows/VLMPrefMenuItem.h"
#include "Toolkit/Controllers/VLMViewController.h"

#include <cstdint>

class VLMPrefGeneralViewController : public VLMViewController {
 public:
  VLMPrefGeneralViewController();

  // The rows, then start.
  void setup_view() override;
  void add_rows();
  // "On Click" (0), the three delays (1 to 3) and "Manually Mark as Read" (4).
  VLMPrefMenu mark_as_read_menu();
  // Stores the tag under "pref_mark_as_read": 0 to 4 as it is, anything else as 0.
  void mark_as_read_menu_action(std::int64_t tag);
};

// The reply sender pop-up of the Advanced pane, bound to "pref_global_reply": "Selected Account"
// and a separator above the accounts (no "Last Used", no "Ask").
#pragma once

#include "Preferences/Rows/VLMPrefChooseSenderViewController.h"

class VLMPrefChooseGlobalReplyViewController : public VLMPrefChooseSenderViewController {
 public:
  void setup_view() override;
  std::vector<Glib::RefPtr<VLMPrefMenuItem>> head_items() override;
};

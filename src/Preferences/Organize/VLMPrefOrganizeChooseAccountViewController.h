// The Organize pane's "Account:" pop-up: the enabled accounts, the chosen one remembered under
// "pref_organize_account_key".
#pragma once

#include "Preferences/Rows/VLMPrefChooseAccountViewController.h"

class VLMPrefOrganizeChooseAccountViewController : public VLMPrefChooseAccountViewController {
 public:
  VLMPrefOrganizeChooseAccountViewController() { pref_choose_account_key = "pref_organize_account_key"; }
};

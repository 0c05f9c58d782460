// Told by an account pop-up row after the user chose an account.
#pragma once

#include "Preferences/Rows/VLMPrefAccount.h"

class VLMPrefChooseAccountViewControllerEventProtocol {
 public:
  virtual ~VLMPrefChooseAccountViewControllerEventProtocol() = default;
  virtual void pref_choose_account_changed(const VLMPrefAccount& account) = 0;
};

// The Signature pane's "Account:" pop-up: every account and send-as alias, enabled or not, but
// never the unified account, by order; the chosen one remembered under
// "pref_signature_account_key".
#pragma once

#include "Preferences/Rows/VLMPrefChooseAccountViewController.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Queries/VLMAccountQueryUtility.h"

class VLMPrefSignatureChooseAccountViewController : public VLMPrefChooseAccountViewController {
 public:
  VLMPrefSignatureChooseAccountViewController() { pref_choose_account_key = "pref_signature_account_key"; }

  VLMFetchClauses fetch_chain() override {
    return VLMAccountQueryUtility::accounts_chain(false, account_type::none, account_state::all, std::nullopt);
  }
};

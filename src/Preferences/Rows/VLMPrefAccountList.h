// The accounts a preference pop-up lists: a list monitor of the store's accounts over a fetch
// chain, and its rows as menu entries (the accounts that have a mail address, in the monitor's
// order). Without a store there are no accounts. Main thread only.
#pragma once

#include "Preferences/Rows/VLMPrefAccount.h"
#include "Store/Queries/VLMFetchClauses.h"

#include <memory>
#include <vector>

namespace nova::data {
class ListMonitor;
}

// A monitor of the default store's accounts over the chain, or null without a store.
std::shared_ptr<nova::data::ListMonitor> vlm_pref_account_monitor(const VLMFetchClauses& chain);
// The monitor's accounts that have a mail address, in its order (none for a null monitor).
std::vector<VLMPrefAccount> vlm_pref_listed_accounts(const nova::data::ListMonitor* monitor);

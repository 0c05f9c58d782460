/*
 * Turns the store's accounts into plain menu entries in two steps: a fetch chain becomes a list
 * monitor, and the monitor's rows are copied out. A missing store gives a null monitor, which the
 * second step accepts as an empty list, so callers can chain the two unchecked.
 */
#include "Preferences/Rows/VLMPrefAccountList.h"

#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Stack.h"
#include "Store/Entities/VLMEntities.h"

std::shared_ptr<nova::data::ListMonitor> vlm_pref_account_monitor(const VLMFetchClauses& chain) {
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return nullptr;
  return nova::data::ListMonitor::make(stack, chain.request(VLMAccount::entity()));
}

std::vector<VLMPrefAccount> vlm_pref_listed_accounts(const nova::data::ListMonitor* monitor) {
  std::vector<VLMPrefAccount> accounts;
  if (!monitor) return accounts;
  // Id, mail and alias flag are copied while the rows are being read, so an entry is a snapshot
  // and does not follow later changes to the account.
  monitor->read([&](nova::data::ListMonitor::Rows& rows) {
    for (std::size_t i = 0; i < rows.count(); ++i) {
      VLMAccount account(rows.at(i));
      if (!account) continue;
      std::optional<std::string> mail = account.mail();
      if (!mail || mail->empty()) continue;
      accounts.push_back({account.object_id(), *mail, account.alias() != 0});
    }
  });
  return accounts;
}

// The download of a list of Gmail messages: split against the store, then the missing ones
// fetched in batches of `chunk_size` (users.messages.get in `format`) and all of them stored,
// the stored ones from the entries in hand. The messages are `gmail_messages` (list entries),
// else the previous operation's result: a list of full messages (stored without fetching), a
// users.messages.list page (its entries) or a VLMHistoryInfo (its added messages). An empty
// list finishes at once with an empty list. Result: the stored messages as VLMMessageShadow
// values (none when no list was found).
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMElaborateNewMessagesOperation : public VLMOperation<VLMValueList> {
 public:
  std::optional<std::vector<VLMGmailMessage>> gmail_messages;
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::string format = "full";
  std::size_t chunk_size = 10;
  std::optional<VLMSearchInfo> search_info;

  // Fails with data_error.missing_account.
  void execute() override;
};

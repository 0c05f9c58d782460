// The message fetch of the thread-list sync: the Gmail messages a page comparison found missing
// from the store are fetched in full and stored through the message builder, `messages_bunch`
// at a time, one bunch after another (each one Gmail batch and one store transaction), so the
// lists see them arrive bunch by bunch.
//
// Result: the stored messages as VLMMessageShadow values, bunch by bunch (a VLMValueList). A
// bunch whose batch fails as a whole fails the fetch (its error goes up, the later bunches are
// cancelled, the earlier stay stored).
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMListSyncThreadAddMessagesOperation : public VLMOperation<VLMValueList> {
 public:
  // The folder being synced; its account shadow is the one every step uses.
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  // The messages to add (only their ids are used); absent: the previous operation's
  // std::vector<VLMGmailMessage>.
  std::optional<std::vector<VLMGmailMessage>> gmail_messages;
  std::size_t messages_bunch = 10;
  std::string format = "full";

  // Throws data_error.missing_folder without folder, data_error.missing_messages without messages.
  void execute() override;
};

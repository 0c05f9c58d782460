// Ranks the addresses of one message for one event (VLMContactUtility::rank_message) in a
// transaction of its own. The message is `message_shadow`'s, else the one `thread_shadow`'s
// thread shows in the selected folder (its sort row's message there), or its newest message
// when no folder is selected. Finishes with the contacts whose rank moved (VLMContactList.h),
// or with data_error.missing_message when there is no such message (any more).
#pragma once

#include "Contacts/Records/VLMContactRank.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Store/Selection/VLMPublishedFolder.h"
#include "Store/Shadows/VLMMessageShadow.h"

#include <memory>

class VLMContactRankDataOperation : public VLMDataOperation<VLMValueList> {
 public:
  // Set by the creator before the operation is queued.
  std::shared_ptr<VLMMessageShadow> message_shadow;
  std::shared_ptr<VLMThreadShadow> thread_shadow;  // used only without message_shadow
  contact_rank rank_mode = contact_rank::rank_sent;
  // Where the selected folder is read: the copy the account manager publishes.
  std::shared_ptr<const VLMPublishedFolder> selected_folder = VLMPublishedFolder::shared();

  VLMValueList transaction_body(nova::data::Transaction& transaction) override;
};

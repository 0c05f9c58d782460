// Sends a Gmail draft (users.drafts.send for "me") for the account it is given (the draft's
// sender). The draft sent is the one the local draft names when the operation starts (the upload
// before it may have just made it), else the snapshot's. Without a draft:
// draft_error.missing_draft; without a Gmail draft id: draft_error.missing_gmail_draft.
#pragma once

#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <memory>
#include <optional>
#include <string>

class VLMSendDraftGmailOperation : public VLMQueryServiceConnGmailOperation {
 public:
  std::shared_ptr<VLMLocalMessageShadow> draft;
  std::optional<std::string> mime_data;
  vlm_action_type action_type = vlm_action_type::send_draft;

  nova::google::ServiceQuery build_query() override;
};

#include "Accounts/Google/VLMSendDraftGmailOperation.h"

#include "Accounts/Google/VLMGmailWriteQueries.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Data/Stack.h"

namespace {

// The Gmail draft id the local draft holds now; the snapshot's when it is gone or holds none.
std::string current_draft_id(const VLMLocalMessageShadow& draft) {
  std::string id = draft.gmail_draft_id;
  if (const auto stack = nova::data::Stack::default_stack()) {
    stack->perform_read([&](nova::data::Transaction& t) {
      if (const VLMLocalMessage local = draft.local_message.in(t)) {
        const std::string stored = local.draft_gmailMessageId().value_or("");
        if (!stored.empty()) id = stored;
      }
    });
  }
  return id;
}

}  // namespace

nova::google::ServiceQuery VLMSendDraftGmailOperation::build_query() {
  if (!draft) throw VLMError(draft_error::missing_draft);
  const std::string id = current_draft_id(*draft);
  if (id.empty()) throw VLMError(draft_error::missing_gmail_draft);
  return vlm_gmail_write::send_draft(id);
}

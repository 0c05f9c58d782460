// A local draft marked deleted leaves the store once nothing that may still run refers to it.
#include "Core/Logging/VLMLog.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Messages/VLMMessageUtility.h"

namespace VLMMessageUtility {

bool purge_local_deleted_draft(const VLMMessage& message, nova::data::Transaction& transaction) {
  const VLMLocalMessage draft = VLMLocalMessage::cast(message.object());
  if (!draft || draft.local_draft() != 1 || draft.local_deleted_draft() != 1) return false;
  const VLMThread thread = draft.thread();
  if (!thread) return false;
  const std::string subject = draft.subject().value_or("");
  if (!VLMActionUtility::retryable_actions(thread).empty() || !VLMActionUtility::retryable_actions(draft).empty()) {
    log_verbose("local_deleted_draft has active action [" + subject + "]");
    return false;
  }
  log_verbose("local_deleted_draft delete [" + subject + "]");
  delete_message(draft, transaction);
  return true;
}

}  // namespace VLMMessageUtility

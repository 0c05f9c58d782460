// A local draft marked deleted leaves the store once nothing that may still run refers to it.
#include "Core/Logging/VLMLog.h"
#include "Store/Messages/VLMMessageUtility.h"

namespace {

// Whether the record may still run: to run, neither done nor canceled, retryable, and fewer
// than 5 attempts.
bool may_still_run(const VLMAction& action) {
  const auto state = action.action_run_state();
  return action.action_no_run() != 1 && state != raw_value(vlm_action_run_state::done) &&
         state != raw_value(vlm_action_run_state::canceled) && action.action_is_retryable() != 0 &&
         action.action_retry() < 5;
}

std::size_t pending(const std::vector<VLMAction>& actions) {
  std::size_t n = 0;
  for (const VLMAction& action : actions) n += may_still_run(action);
  return n;
}

}  // namespace

namespace VLMMessageUtility {

bool purge_local_deleted_draft(const VLMMessage& message, nova::data::Transaction& transaction) {
  const VLMLocalMessage draft = VLMLocalMessage::cast(message.object());
  if (!draft || draft.local_draft() != 1 || draft.local_deleted_draft() != 1) return false;
  const VLMThread thread = draft.thread();
  if (!thread) return false;
  const std::string subject = draft.subject().value_or("");
  if (pending(thread.actions()) + pending(draft.actions()) > 0) {
    log_verbose("local_deleted_draft has active action [" + subject + "]");
    return false;
  }
  log_verbose("local_deleted_draft delete [" + subject + "]");
  delete_message(draft, transaction);
  return true;
}

}  // namespace VLMMessageUtility

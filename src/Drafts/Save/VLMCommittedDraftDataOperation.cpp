/*
 * Checks a finished draft by reading it back through the default stack before passing it on. No
 * stack, a failed read and an absent row all count as not committed.
 */
#include "Drafts/Save/VLMCommittedDraftDataOperation.h"

#include "Platform/Data/Stack.h"

void VLMCommittedDraftDataOperation::finish(VLMValue result, std::optional<VLMError> error) {
  // Points into `result`, so it must not be used once `result` has been moved.
  const auto* draft = result.get<VLMShadowRef<VLMLocalMessage>>();
  if (error || !draft) {
    VLMDataOperation::finish(std::move(result), std::move(error));
    return;
  }
  const std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
  bool committed = false;
  try {
    if (stack) committed = stack->perform_read([&](nova::data::Transaction& t) { return static_cast<bool>(draft->in(t)); });
  } catch (const std::exception&) {
    committed = false;
  }
  if (committed) {
    VLMDataOperation::finish(std::move(result), std::nullopt);
  } else {
    VLMDataOperation::finish(VLMValue(), VLMError(draft_error::cannot_create_draft));
  }
}

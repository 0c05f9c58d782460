/*
 * Configures and queues a single emptying operation, and passes its error to the completion.
 */
#include "Actions/Emptying/VLMSpecialOperation.h"

#include "Core/Errors/VLMErrorEnums.h"

void VLMSpecialOperation::start(const VLMShadowRef<VLMFolder>& folder, bool delete_messages, Completion completion) {
  if (!folder) {
    if (completion) completion(VLMError(data_error::missing_folder));
    return;
  }
  op->delete_ = delete_messages;
  op->folder = folder;
  op->clean_label_delegatex = shared_from_this();
  // `stopped` is read when the operation ends, so setting it any time before that still silences
  // the completion.
  op->set_complete_block([self = shared_from_this(), completion = std::move(completion)](VLMBaseOperation& done) {
    if (!self->stopped.load() && completion) completion(done.error());
  });
  execute_queue.add_operation(op);
}

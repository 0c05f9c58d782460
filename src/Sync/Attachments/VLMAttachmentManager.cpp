/*
 * Turns a message or thread entity into a configured download operation and, for messages, can
 * also queue it. Both kinds go through make_download, which takes the entity's snapshot while the
 * caller's transaction is open, so the operation can run later without that transaction. A failure
 * to make the snapshot travels back in an out parameter. The queueing path passes it to the
 * completion, while the methods that return an operation give null and leave the completion
 * uncalled.
 */
#include "Sync/Attachments/VLMAttachmentManager.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Platform/Data/Stack.h"
#include "Sync/Attachments/VLMAttachmentShadowList.h"
#include "Sync/Attachments/VLMAttachmentsMessageOperation.h"
#include "Sync/Attachments/VLMAttachmentsThreadOperation.h"

#include <string>

namespace {

// The completion block of a download: the log line, then the caller's completion.
VLMBaseOperation::Block completion_block(std::string log_tag, VLMAttachmentManager::Completion completion) {
  // The result is read only when there is no error, so the completion never gets a list and an
  // error together. It can get neither, when the operation ends without error but its result is
  // not a list of snapshots.
  return [log_tag = std::move(log_tag), completion = std::move(completion)](VLMBaseOperation& op) {
    const std::optional<VLMError> error = op.error();
    if (error) log_verbose(log_tag + error->text());
    const std::optional<VLMAttachmentManager::AttachmentList> attachments =
        error ? std::nullopt : vlm_attachment_list::shadows_in(op.result());
    if (completion) completion(attachments, error);
  };
}

// A configured download of the entity's attachments (its snapshot put in `shadow_field`), or
// null with the error that kept the snapshot from being made (logged as `shadow_tag`).
template <class Op, class Shadow, class Entity>
std::shared_ptr<Op> make_download(const Entity& entity, std::shared_ptr<Shadow> Op::*shadow_field, data_error missing,
                                  const std::string& shadow_tag, const std::string& log_tag,
                                  attachment_type_filter filter_type, bool force,
                                  VLMAttachmentManager::Completion completion, std::optional<VLMError>& failure) {
  std::shared_ptr<Shadow> shadow;
  try {
    // A null entity is thrown rather than returned, so it takes the same path as a failing
    // Shadow::make: converted, logged and handed back in `failure`.
    if (!entity) throw VLMError(missing);
    shadow = Shadow::make(entity);
  } catch (...) {
    failure = vlm_transaction_error(std::current_exception());
    log_error(shadow_tag + failure->text());
    return nullptr;
  }
  // The member pointer selects message_shadow or thread_shadow, which lets this one template fill
  // either operation type.
  auto op = std::make_shared<Op>();
  (*op).*shadow_field = std::move(shadow);
  op->filter_type = filter_type;
  op->force = force;
  op->set_complete_block(completion_block(log_tag, std::move(completion)));
  return op;
}

}  // namespace

VLMAttachmentManager& VLMAttachmentManager::shared() {
  static VLMAttachmentManager manager;
  return manager;
}

void VLMAttachmentManager::fetch_message_attachments(const VLMShadowRef<VLMMessage>& message, Completion completion) {
  fetch_message_attachments(message, std::move(completion), attachment_queue);
}

void VLMAttachmentManager::fetch_message_attachments(const VLMShadowRef<VLMMessage>& message, Completion completion,
                                                     nova::OperationQueue queue) {
  std::optional<VLMError> failure;
  std::shared_ptr<VLMAttachmentsMessageOperation> op;
  if (const auto stack = nova::data::Stack::default_stack()) {
    // The entity is resolved and its snapshot made inside this read; only the operation leaves it.
    // `completion` is copied into the operation, not moved, because the null case below still
    // needs it.
    op = stack->perform_read([&](nova::data::Transaction& t) {
      return make_message_op(message.in(t), attachment_type_filter::all, false, completion, failure);
    });
  } else {
    failure = VLMError(data_error::missing_transaction);
  }
  if (!op) {
    log_error("fetch_message_attachments missing op");
    // Runs on the calling thread, before this method returns. The fallback error covers a null
    // operation for which no failure was recorded.
    if (completion) completion(std::nullopt, failure.value_or(VLMError(data_error::missing_message)));
    return;
  }
  queue.add_operation(op);
}

std::shared_ptr<VLMAttachmentsMessageOperation> VLMAttachmentManager::fetch_message_attachments_op(
    const VLMMessage& message, attachment_type_filter filter_type, bool force, Completion completion) {
  // The callee needs somewhere to put the error, but it goes no further: the caller sees only the
  // null result and the log line.
  std::optional<VLMError> failure;
  return make_message_op(message, filter_type, force, std::move(completion), failure);
}

std::shared_ptr<VLMAttachmentsMessageOperation> VLMAttachmentManager::make_message_op(
    const VLMMessage& message, attachment_type_filter filter_type, bool force, Completion completion,
    std::optional<VLMError>& failure) {
  // The first tag marks a snapshot that could not be made, the second an error of the download
  // itself.
  return make_download(message, &VLMAttachmentsMessageOperation::message_shadow, data_error::missing_message,
                       "fetch_message_attachments_op shadow ", "fetch_message_attachments ", filter_type, force,
                       std::move(completion), failure);
}

std::shared_ptr<VLMAttachmentsThreadOperation> VLMAttachmentManager::fetch_thread_attachments_op(
    const VLMThread& thread, attachment_type_filter filter_type, bool force, Completion completion) {
  std::optional<VLMError> failure;
  return make_download(thread, &VLMAttachmentsThreadOperation::thread_shadow, data_error::missing_thread,
                       "fetch_thread_attachments_op shadow ", "fetch_thread_attachments ", filter_type, force,
                       std::move(completion), failure);
}

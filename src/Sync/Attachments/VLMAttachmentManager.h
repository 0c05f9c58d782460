// The one attachment manager: the downloads of a message's or a thread's attachments, made from
// their entities and queued on attachment_queue, one download at a time. The viewer extends
// this class with its own queues and caches.
//
// Completions are called once, on the thread that finishes the download, with the snapshots of
// the attachments downloaded (none after an error) and the error.
#pragma once

#include "Core/Errors/VLMError.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMAttachmentShadow.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class VLMAttachmentsMessageOperation;
class VLMAttachmentsThreadOperation;

class VLMAttachmentManager {
 public:
  using AttachmentList = std::vector<std::shared_ptr<VLMAttachmentShadow>>;
  using Completion = std::function<void(const std::optional<AttachmentList>& attachments,
                                        const std::optional<VLMError>& error)>;

  static VLMAttachmentManager& shared();

  // Serial: one download at a time. The viewer cancels it when the application resigns active.
  nova::OperationQueue attachment_queue{"attachment_queue", 1};

  // Downloads the message's attachments not yet downloaded (all types) on attachment_queue, or
  // on `queue` when given (a caller whose download must not go with the viewer's cancels).
  // When no download can be made (the message is gone or its snapshot cannot be made, or there
  // is no store) it logs "fetch_message_attachments missing op" and calls the completion at
  // once with the error.
  void fetch_message_attachments(const VLMShadowRef<VLMMessage>& message, Completion completion);
  void fetch_message_attachments(const VLMShadowRef<VLMMessage>& message, Completion completion,
                                 nova::OperationQueue queue);

  // A configured download, not queued, of the message's (the thread's) attachments; none when
  // its snapshot cannot be made (logged "fetch_message_attachments_op shadow " or
  // "fetch_thread_attachments_op shadow " with the error). Its completion logs
  // "fetch_message_attachments " ("fetch_thread_attachments ") with any error at verbose
  // level, then calls `completion`. Call inside a store transaction.
  std::shared_ptr<VLMAttachmentsMessageOperation> fetch_message_attachments_op(const VLMMessage& message,
                                                                               attachment_type_filter filter_type,
                                                                               bool force, Completion completion);
  std::shared_ptr<VLMAttachmentsThreadOperation> fetch_thread_attachments_op(const VLMThread& thread,
                                                                             attachment_type_filter filter_type,
                                                                             bool force, Completion completion);
  virtual ~VLMAttachmentManager() = default;

 private:
  std::shared_ptr<VLMAttachmentsMessageOperation> make_message_op(const VLMMessage& message,
                                                                  attachment_type_filter filter_type, bool force,
                                                                  Completion completion, std::optional<VLMError>& failure);
};

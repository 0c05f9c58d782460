// Runs one folder emptying (a VLMCleanLabelFromMessagesOperation) on a serial queue of its own
// and hands its outcome to a completion. Setting `stopped` keeps the completion from being
// called; cancelling `op` ends its folder after the current pass.
#pragma once

#include "Actions/Emptying/VLMCleanLabelFromMessagesOperation.h"
#include "Actions/Emptying/VLMCleanLabelProtocols.h"
#include "Core/Errors/VLMError.h"
#include "Platform/Dispatch/OperationQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class VLMSpecialOperation : public VLMCleanLabelFromMessagesOperationProtocol,
                            public std::enable_shared_from_this<VLMSpecialOperation> {
 public:
  using Completion = std::function<void(const std::optional<VLMError>&)>;

  std::atomic<bool> stopped{false};
  // The folder cleaner that started it (held, so it outlives the emptying).
  std::shared_ptr<VLMSpecialOperationProtocol> clean_label_delegatex;
  nova::OperationQueue execute_queue{"clean_label", 1};
  std::shared_ptr<VLMCleanLabelFromMessagesOperation> op = std::make_shared<VLMCleanLabelFromMessagesOperation>();

  // Without folder: the completion at once with data_error.missing_folder, nothing started.
  // Otherwise `op` empties the folder (deleting its messages with `delete_messages`) and the
  // completion gets its error, or none, on the thread that finishes it. The queue and `op` keep
  // this object alive until then.
  void start(const VLMShadowRef<VLMFolder>& folder, bool delete_messages, Completion completion);
  // The same.
  void clean_label(const VLMShadowRef<VLMFolder>& folder, bool delete_messages, Completion completion) {
    start(folder, delete_messages, std::move(completion));
  }
};

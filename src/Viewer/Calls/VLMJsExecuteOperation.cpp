/*
 * Runs one page call as a chain of callbacks: execute hands it to web_view, the answer comes back
 * to answered, and that ends the operation at once or from a timer. Both callbacks hold the
 * operation weakly, so its owner must keep it alive until it has ended, or the answer is dropped.
 */
#include "Viewer/Calls/VLMJsExecuteOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Web/PageCall.h"

#include <exception>

void VLMJsExecuteOperation::execute() {
  if (!method || !parameter || !web_view) throw VLMError(data_error::generic_error);
  std::weak_ptr<VLMJsExecuteOperation> weak = std::static_pointer_cast<VLMJsExecuteOperation>(shared_from_this());
  try {
    web_view(*method, *parameter, [weak](std::optional<std::string> json, std::optional<std::string> error) {
      if (auto operation = weak.lock()) operation->answered(std::move(json), std::move(error));
    });
  } catch (const std::exception& error) {
    ::log_error(std::string("VLMJsExecuteOperation ") + error.what());
    // A call that threw may never be answered, so the operation is ended here.
    finish_operation(VLMValue(), std::nullopt, true);
  }
}

void VLMJsExecuteOperation::answered(std::optional<std::string> json, std::optional<std::string> error) {
  VLMValue result = json ? VLMValue(*json) : VLMValue();
  std::optional<VLMError> failure;
  if (error) failure = VLMError::foreign("WebKit", 0, *error);
  // Without a wait the operation ends on the thread that brought the answer, otherwise on the
  // global queue.
  if (wait.count() == 0) {
    finish(std::move(result), std::move(failure));
    return;
  }
  std::weak_ptr<VLMJsExecuteOperation> weak = std::static_pointer_cast<VLMJsExecuteOperation>(shared_from_this());
  nova::DispatchQueue::global()->after(
      wait,
      [weak, result = std::move(result), failure = std::move(failure)] {
        if (auto operation = weak.lock()) operation->finish(result, failure);
      },
      clock);
}

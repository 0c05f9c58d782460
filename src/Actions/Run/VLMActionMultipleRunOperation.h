// The run of one batch of stored action records (what the action manager queues): the records
// are set running, then one operation per record runs, oldest record first, one after another
// (VLMActionOperationRegistry makes them). Once an action has failed the later ones cancel
// themselves without running.
//
// Every record of the batch ends with an outcome: a record whose operation never began (it
// cancelled itself after an earlier failure, or the batch stopped before any ran because a type
// has no operation) is written failed with the batch's error, or canceled when the batch ended
// by a cancel without an error.
//
// The result is the list of the VLMActionResult of every action that produced one; the error is
// the error of the first action that failed, or of the batch itself. An empty batch finishes
// with neither result nor error. Without a batch (field or the previous operation's result):
// action_error::missing_action.
#pragma once

#include "Actions/Records/VLMActionResult.h"
#include "Core/Operations/VLMOperation.h"
#include "Store/Shadows/VLMActionShadow.h"

#include <memory>
#include <optional>
#include <vector>

using VLMActionShadowList = std::vector<std::shared_ptr<VLMActionShadow>>;

class VLMActionMultipleRunOperation : public VLMOperation<VLMActionResult> {
 public:
  std::optional<VLMActionShadowList> action_multiple_shadow;

  void execute() override;
};

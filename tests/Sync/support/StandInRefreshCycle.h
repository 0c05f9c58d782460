// The refresh cycle for the screens' tests: notes each request and keeps its completion for the
// test to call.
#pragma once

#include "Sync/Refresh/VLMRefreshRequest.h"

#include <memory>
#include <vector>

namespace nova::test {

class StandInRefreshCycle {
 public:
  VLMRefreshRequest refresh() {
    return [this](std::shared_ptr<const VLMMultipleRefreshInfo> request, VLMRefreshCompletion completion) {
      requests.push_back(std::move(request));
      completions.push_back(std::move(completion));
    };
  }
  std::vector<std::shared_ptr<const VLMMultipleRefreshInfo>> requests;
  std::vector<VLMRefreshCompletion> completions;
};

}  // namespace nova::test

// What the action manager hands to the subsystems above it, each installed by that subsystem at
// start-up (VLMActionManager::set_…). While one is not installed, what would go to it is logged
// and dropped.
#pragma once

#include "Actions/Records/VLMRunActionInfo.h"
#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Queries/VLMSearchInfo.h"

#include <memory>

// The compose path: compose, reply, reply_all, forward, editor and compose_custom requests.
// Called on the main thread.
class VLMActionComposeRouter {
 public:
  virtual ~VLMActionComposeRouter() = default;
  virtual void run_compose_action(const std::shared_ptr<VLMRunActionInfo>& info) = 0;
};

// The interface's own commands (VLMInterface.run): selection moves, showing, printing and the
// like. Called on the main thread; nothing is expected back.
class VLMActionInterfaceDispatcher {
 public:
  virtual ~VLMActionInterfaceDispatcher() = default;
  virtual void run(const std::shared_ptr<VLMRunActionInfo>& info) = 0;
};

// Makes the operation of one server search (VLMSearchOperation); it finishes with an error or
// none.
class VLMSearchOperationFactory {
 public:
  virtual ~VLMSearchOperationFactory() = default;
  virtual VLMOperationPtr make_search_operation(const std::shared_ptr<VLMSearchInfo>& search_info) = 0;
};

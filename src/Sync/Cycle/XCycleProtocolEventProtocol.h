// A listener of the refresh cycle: told on the main queue when a refresh request starts and
// when it has ended.
#pragma once

#include "Sync/Refresh/VLMMultipleRefreshInfo.h"

#include <memory>

class XCycleProtocolEventProtocol {
 public:
  virtual ~XCycleProtocolEventProtocol() = default;
  virtual void refresh_event(const std::shared_ptr<const VLMMultipleRefreshInfo>& refresh_info, bool started) = 0;
};

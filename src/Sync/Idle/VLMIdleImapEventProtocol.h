// What an IDLE operation tells its manager, which it holds weakly: a wake-up (the account's
// inbox is to be refreshed) and the end of a failed attempt (the account waits before the next
// one). Either may come on any thread.
#pragma once

#include <optional>
#include <string>

#include "Core/Errors/VLMError.h"

class VLMIdleImapEventProtocol {
 public:
  virtual ~VLMIdleImapEventProtocol() = default;
  virtual void idle_woke_up(const std::string& mail) = 0;
  virtual void idle_failed(const std::string& mail, const VLMError& error) = 0;
};

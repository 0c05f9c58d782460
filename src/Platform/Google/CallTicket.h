// The handle of a running Google call.
#pragma once

namespace nova::google {

// Cancelling ends the call with the cancelled transport error (unless it already ended).
class CallTicket {
 public:
  virtual ~CallTicket() = default;
  virtual void cancel() = 0;
};

}  // namespace nova::google

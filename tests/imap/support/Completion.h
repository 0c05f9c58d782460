// Waits for an IMAP operation's completion from the test thread.
#pragma once

#include "Platform/Mail/MailError.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace nova::test {

class Completion {
 public:
  nova::mail::MailCompletion handler() {
    return [state = state_](std::optional<nova::mail::MailError> error) {
      std::lock_guard lock(state->mutex);
      state->error = std::move(error);
      ++state->calls;
      state->changed.notify_all();
    };
  }
  // True once the completion has run; false when `limit` passed first.
  bool wait(std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return state_->calls > 0; });
  }
  std::optional<nova::mail::MailError> error() const {
    std::lock_guard lock(state_->mutex);
    return state_->error;
  }
  int calls() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<nova::mail::MailError> error;
    int calls = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace nova::test

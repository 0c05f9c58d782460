// How long an account waits before its next IDLE connection after failed ones: 2 seconds after
// the first failure, doubling with every further one up to 5 minutes, each wait lengthened by a
// random part of up to a quarter of it (so that accounts that fail together spread out); an IDLE
// that wakes normally starts the count again. Safe from any thread.
#pragma once

#include "Platform/Dispatch/Clock.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class VLMIdleBackoff {
 public:
  // The extra wait added to `wait` (tests give none).
  using Jitter = std::function<nova::Duration(nova::Duration wait)>;

  static constexpr std::chrono::seconds first_wait{2};
  static constexpr std::chrono::seconds longest_wait{300};

  explicit VLMIdleBackoff(Jitter jitter = nullptr);

  // A failed attempt of the account ended at `now`.
  void failed(const std::string& mail, nova::TimePoint now);
  // The account's IDLE woke normally.
  void succeeded(const std::string& mail);
  // True when the account may connect again at `now`.
  bool may_connect(const std::string& mail, nova::TimePoint now) const;
  // The wait after `failures` failures in a row, without jitter.
  static nova::Duration wait_after(int failures);
  // Up to a quarter of `wait`, at random.
  static nova::Duration random_jitter(nova::Duration wait);

 private:
  struct Entry {
    int failures = 0;
    nova::TimePoint next_attempt{};
  };
  Jitter jitter_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

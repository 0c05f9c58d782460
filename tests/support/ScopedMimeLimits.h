// Replaces the process's MIME limits for its lifetime (header only: for tests that link the
// mail layer).
#pragma once

#include "Platform/Mail/MimeLimits.h"

#include <cstddef>

namespace nova::test {

class ScopedMimeLimits {
 public:
  explicit ScopedMimeLimits(std::size_t max_parts) : saved_(mail::MimeLimits::shared()) {
    mail::MimeLimits::set_shared({max_parts});
  }
  ~ScopedMimeLimits() { mail::MimeLimits::set_shared(saved_); }
  ScopedMimeLimits(const ScopedMimeLimits&) = delete;
  ScopedMimeLimits& operator=(const ScopedMimeLimits&) = delete;

 private:
  mail::MimeLimits saved_;
};

}  // namespace nova::test

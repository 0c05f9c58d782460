#include "Sync/Idle/VLMIdleBackoff.h"

#include <algorithm>
#include <random>

VLMIdleBackoff::VLMIdleBackoff(Jitter jitter) : jitter_(jitter ? std::move(jitter) : &random_jitter) {}

nova::Duration VLMIdleBackoff::wait_after(int failures) {
  nova::Duration wait = first_wait;
  for (int i = 1; i < failures && wait < longest_wait; ++i) wait *= 2;
  return std::min<nova::Duration>(wait, longest_wait);
}

nova::Duration VLMIdleBackoff::random_jitter(nova::Duration wait) {
  thread_local std::minstd_rand engine{std::random_device{}()};
  std::uniform_int_distribution<nova::Duration::rep> part(0, wait.count() / 4);
  return nova::Duration(part(engine));
}

void VLMIdleBackoff::failed(const std::string& mail, nova::TimePoint now) {
  std::lock_guard lock(mutex_);
  Entry& entry = entries_[mail];
  entry.failures = std::min(entry.failures + 1, 64);
  const nova::Duration wait = wait_after(entry.failures);
  entry.next_attempt = now + wait + jitter_(wait);
}

void VLMIdleBackoff::succeeded(const std::string& mail) {
  std::lock_guard lock(mutex_);
  entries_.erase(mail);
}

bool VLMIdleBackoff::may_connect(const std::string& mail, nova::TimePoint now) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(mail);
  return found == entries_.end() || now >= found->second.next_attempt;
}

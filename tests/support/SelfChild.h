// This test program started again as a child process that runs one of its tests, with more
// environment than its parent's, its standard output on a pipe the parent reads: how the tests
// of a process killed in the middle of its work make that process.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace nova::test {

class SelfChild {
 public:
  // Starts the program with "--gtest_filter=" + `test`, the texts "NAME=value" of `environment`
  // added to this process's environment.
  SelfChild(const std::string& test, const std::vector<std::string>& environment);
  // Kills the child unless kill() did.
  ~SelfChild();
  SelfChild(const SelfChild&) = delete;
  SelfChild& operator=(const SelfChild&) = delete;

  bool started() const { return pid_ > 0; }
  // The read end of the child's standard output; -1 once killed.
  int output() const { return out_; }
  // SIGKILL, the child reaped and its output closed.
  void kill();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

}  // namespace nova::test

// Nova started in the background with its standard output and error in a pipe: the test reads
// its lines as they come and waits for it to end. Every wait is capped only to catch a hang.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>
#include <sys/types.h>

namespace nova::test {

class NovaChild {
 public:
  // Starts nova with the arguments; `environment` is added to (or replaces in) this process's.
  explicit NovaChild(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment = {});
  ~NovaChild();
  NovaChild(const NovaChild&) = delete;
  NovaChild& operator=(const NovaChild&) = delete;

  // Reads until the output holds the text (true) or nova closed its output (false).
  bool wait_for(const std::string& text, std::chrono::seconds cap = std::chrono::seconds(120));
  // Reads to the end and waits for the exit; the exit status (-1 when it ended by a signal).
  int wait_exit(std::chrono::seconds cap = std::chrono::seconds(120));
  const std::string& output() const { return output_; }

 private:
  bool read_some(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string output_;
};

}  // namespace nova::test

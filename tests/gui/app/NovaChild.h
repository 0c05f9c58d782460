// Nova started in the background with its standard output and error in a pipe: the test reads
// its lines as they come and waits for it to end. Every wait is capped only to catch a hang.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <sys/types.h>

namespace nova::test {

class FakeProcess;

class NovaChild {
 public:
  // Starts nova with the arguments; `environment` is added to (or replaces in) this process's.
  explicit NovaChild(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment = {});
  // Starts another program the same way.
  NovaChild(const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& environment);
  ~NovaChild();
  NovaChild(const NovaChild&) = delete;
  NovaChild& operator=(const NovaChild&) = delete;

  // Reads until the output holds the text (true) or nova closed its output (false).
  bool wait_for(const std::string& text, std::chrono::seconds cap = std::chrono::seconds(120));
  // Reads to the end and waits for the exit; the exit status (-1 when it ended by a signal).
  int wait_exit(std::chrono::seconds cap = std::chrono::seconds(120));
  const std::string& output() const { return output_; }
  // Sends the signal to the running child.
  void send_signal(int signal);

 private:
  bool read_some(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string output_;
};

// Sets this process's environment so that every Nova it starts next sends all it asks of Google
// and of the Gravatar service to the loopback service, and signs in with the test client.
void use_loopback_services(const FakeProcess& fake);

// Every file whose name begins with `prefix` under the session's state folder (where Nova keeps
// its logs: the rolling log "nova…", the events log, crash reports), one after the other.
std::string session_logs(const std::string& prefix);

// Nova's store file under the session's data folder.
std::filesystem::path session_store_file();

}  // namespace nova::test

// Starts the google-fake executable on a loopback port and stops it again.
#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>
#include <vector>

namespace nova::test {

class FakeProcess {
 public:
  // Starts `google-fake --host HOST --port 0 --seed SEED ARGS…` and waits for its
  // "listening on ADDR:PORT" line; throws std::runtime_error when it does not come.
  explicit FakeProcess(const std::filesystem::path& seed, std::vector<std::string> extra_args = {},
                       std::string host = "127.0.0.1");
  ~FakeProcess();
  FakeProcess(const FakeProcess&) = delete;
  FakeProcess& operator=(const FakeProcess&) = delete;

  const std::string& host() const { return host_; }
  int port() const { return port_; }
  std::string base_url() const { return "http://" + host_ + ":" + std::to_string(port_); }

  struct Exit {
    int code = -1;
    std::string output;  // stdout and stderr
  };
  // Runs the executable with `args` until it exits (killed after 20 seconds).
  static Exit run_to_exit(const std::vector<std::string>& args);

 private:
  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  std::string host_;
  int port_ = 0;
};

std::filesystem::path fixture(const std::string& name);

}  // namespace nova::test

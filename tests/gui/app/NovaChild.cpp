/*
 * Starts a program as a child process with both its output streams on one pipe, and lets a test
 * wait for a text in that output or for the child's end. Output is gathered only while wait_for()
 * or wait_exit() runs, both through read_some(), which appends to output_. fd_ becomes -1 when the
 * output ends and pid_ when wait_exit() has collected the child, so later calls leave both alone.
 * The free functions set up the services' environment and find the session's logs and store.
 */
#include "NovaChild.h"

#include "support/FakeProcess.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nova::test {

// Changes this process's own environment, which a child inherits at fork, so it has to be called
// before the NovaChild is made.
void use_loopback_services(const FakeProcess& fake) {
  setenv("NOVA_GOOGLE_BASE_URL", fake.base_url().c_str(), 1);
  setenv("NOVA_GRAVATAR_URL", fake.base_url().c_str(), 1);
  setenv("NOVA_OAUTH_CLIENT_ID", "nova-test.apps.googleusercontent.com", 1);
  setenv("NOVA_OAUTH_CLIENT_SECRET", "nova-test-secret", 1);
}

NovaChild::NovaChild(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment)
    : NovaChild(nova_executable().string(), args, environment) {}

NovaChild::NovaChild(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& environment) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    // Applied in the child only and on top of what it inherited, so these values win and the
    // test's own environment stays as it was.
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stream buffers copied from
    // the test process; wait_exit() then returns 127.
    _exit(127);
  }
  // With a write end still open here, the pipe would never report its end, even after the child is
  // gone.
  close(pipe_fds[1]);
  fd_ = pipe_fds[0];
}

NovaChild::~NovaChild() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // A Nova that does not end on SIGTERM fails the test instead of holding it until ctest's
    // timeout; the cap only catches a hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        const std::string log = session_logs("nova");
        ADD_FAILURE() << "the child did not end within a minute of SIGTERM and was killed; its output:\n" << output_
                      << "\nthe end of the session's Nova log:\n" << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      usleep(20000);
    }
  }
  if (fd_ >= 0) close(fd_);
}

void NovaChild::send_signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

std::string session_logs(const std::string& prefix) {
  namespace fs = std::filesystem;
  const char* state = std::getenv("XDG_STATE_HOME");
  const fs::path folder = state ? fs::path(state) : fs::path(std::getenv("HOME")) / ".local/state";
  std::string text;
  if (!fs::exists(folder)) return text;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // rfind from position 0 can only match at the start, so this tests whether the file name
    // begins with the prefix.
    if (entry.is_regular_file() && entry.path().filename().string().rfind(prefix, 0) == 0) {
      text += read_file(entry.path());
    }
  }
  return text;
}

std::filesystem::path session_store_file() {
  namespace fs = std::filesystem;
  const char* data = std::getenv("XDG_DATA_HOME");
  const fs::path data_home = data ? fs::path(data) : fs::path(std::getenv("HOME")) / ".local/share";
  return data_home / "NovaOSX7/Database/NovaOSX.sqlite";
}

// False means that no more output will come; a quiet child that is still running gives true after
// the timeout, so callers keep their own deadline.
bool NovaChild::read_some(std::chrono::milliseconds timeout) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return true;
  char buffer[4096];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n <= 0) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  output_.append(buffer, static_cast<size_t>(n));
  return true;
}

// Searches all output since the start, so a text printed before the call matches at once and a
// repeat of it is not waited for. The deadline is checked between reads of up to half a second.
bool NovaChild::wait_for(const std::string& text, std::chrono::seconds cap) {
  const auto end = std::chrono::steady_clock::now() + cap;
  while (output_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end || !read_some(std::chrono::milliseconds(500))) {
      return output_.find(text) != std::string::npos;
    }
  }
  return true;
}

// One deadline covers both steps: if reading the output to its end takes 20 of 30 seconds, 10 are
// left for the exit. Reading first keeps a child from blocking on a full pipe. Returns -1 for no
// child, an end by signal or a timeout.
int NovaChild::wait_exit(std::chrono::seconds cap) {
  const auto end = std::chrono::steady_clock::now() + cap;
  while (fd_ >= 0 && std::chrono::steady_clock::now() < end) read_some(std::chrono::milliseconds(500));
  if (pid_ <= 0) return -1;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Once collected, the number may be given to another process, so neither send_signal() nor
      // the destructor may use it again.
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // Said in the output, so that a failing test shows how the child ended.
      if (WIFSIGNALED(status)) output_ += "\n[ended by signal " + std::to_string(WTERMSIG(status)) + "]";
      return -1;
    }
    usleep(20000);
  }
  return -1;
}

}  // namespace nova::test

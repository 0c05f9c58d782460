/*
 * Runs a server executable as a child process and learns its port from the first line it prints.
 * The constructor asks for port 0, waits for that line and parses it; the destructor asks the
 * child to stop and reaps it. Runs that are expected to end by themselves share the same spawning
 * and reading, but collect the output and the exit code instead.
 */
#include "support/FakeProcess.h"

#include "support/TestPaths.h"
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace nova::test {

namespace {

constexpr auto start_timeout = std::chrono::seconds(30);

// Starts the executable with stdout (and, when asked, stderr) on `out_fd`. The child gets
// SIGTERM when the test process ends, so that a crashed test leaves no server behind.
pid_t spawn(const std::vector<std::string>& args, int out_fd, bool merge_stderr) {
  // Built before the fork, so that the child does not allocate memory. The pointers borrow from
  // args.
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start " + args[0]);
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before prctl took effect, and then no signal would come; a changed
    // parent pid reveals that.
    if (getppid() != parent) _exit(127);
    // The copy made by dup2 survives execv, while the pipe's own descriptors are close-on-exec.
    dup2(out_fd, 1);
    if (merge_stderr) dup2(out_fd, 2);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test.
    _exit(127);
  }
  return pid;
}

// Reads from `fd` until a line is complete, the stream ends or the deadline passes.
bool read_line(int fd, std::string& line, std::chrono::steady_clock::time_point deadline) {
  while (line.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check. On a false return, line
    // keeps the partial text for the caller.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  line.resize(line.find('\n'));
  return true;
}

// Returns the exit code, or -1 when a signal ended the child or the limit passed. Past the limit
// it is killed and still reaped, so no zombie remains.
int wait_for(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::filesystem::path fixture(const std::string& name) { return nova::test::fixtures_dir() / name; }

FakeProcess::FakeProcess(const std::filesystem::path& seed, std::vector<std::string> extra_args, std::string host)
    : host_(std::move(host)) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> args = {nova::test::google_fake().string(), "--host", host_, "--port", "0"};
  if (!seed.empty()) {
    args.push_back("--seed");
    args.push_back(seed.string());
  }
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  pid_ = spawn(args, fds[1], false);
  // The parent must drop its write end, or reading would never see the end of the stream when the
  // child exits.
  close(fds[1]);
  stdout_fd_ = fds[0];
  std::string line;
  if (!read_line(stdout_fd_, line, std::chrono::steady_clock::now() + start_timeout)) {
    // The destructor does not run when a constructor throws, so the child is stopped and reaped
    // here.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("google-fake did not say where it listens: " + line);
  }
  const std::string prefix = "listening on " + host_ + ":";
  if (line.rfind(prefix, 0) != 0) throw std::runtime_error("unexpected first line: " + line);
  port_ = std::stoi(line.substr(prefix.size()));
}

FakeProcess::~FakeProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    wait_for(pid_, std::chrono::seconds(10));
  }
  // Closed only after the child has gone, so that output during its shutdown does not hit a broken
  // pipe.
  if (stdout_fd_ >= 0) close(stdout_fd_);
}

FakeProcess::Exit FakeProcess::run_to_exit(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> all = {nova::test::google_fake().string()};
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid = spawn(all, fds[1], true);
  close(fds[1]);
  Exit exit;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    std::string chunk;
    if (!read_line(fds[0], chunk, deadline)) {
      // Text without a final newline is still part of the output.
      exit.output += chunk;
      break;
    }
    exit.output += chunk + "\n";
    // The loop ends with the stream, so a server that did start is told to stop instead of being
    // waited for until the deadline.
    if (exit.output.find("listening on") != std::string::npos) kill(pid, SIGTERM);  // it should not have started
  }
  close(fds[0]);
  exit.code = wait_for(pid, std::chrono::seconds(20));
  return exit;
}

}  // namespace nova::test

/*
 * Prepares everything a crash report needs while the process is healthy, then writes the report
 * from inside the signal handler. start() fills a static path buffer and registers
 * on_fatal_signal, which reads that buffer and formats text and numbers on the stack. Later calls
 * to start() replace just the path.
 */
#include "App/Delegate/VLMCrashReporter.h"

#include <array>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr std::array<int, 5> fatal_signals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// The report's path, made before any crash so the handler allocates nothing.
char crash_report_path[4096] = {0};
bool crash_handlers_installed = false;

void crash_write_text(int fd, const char* text) {
  const size_t length = std::strlen(text);
  size_t done = 0;
  // write() may accept only part of the text, so the loop resumes at the first unwritten byte and
  // gives up on an error.
  while (done < length) {
    const ssize_t n = ::write(fd, text + done, length - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Fills the buffer from its end: for 11, the terminator goes to index 23, the digits to 22 and 21,
// and printing starts at 21.
void crash_write_number(int fd, long value) {
  char digits[24];
  int i = sizeof digits - 1;
  digits[i] = '\0';
  const bool negative = value < 0;
  // Negating as unsigned keeps the smallest long from overflowing.
  unsigned long rest = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    digits[--i] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0 && i > 1);
  if (negative) digits[--i] = '-';
  crash_write_text(fd, digits + i);
}

void on_fatal_signal(int signal_number) {
  const int fd = ::open(crash_report_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    crash_write_text(fd, "Nova ended on signal ");
    crash_write_number(fd, signal_number);
    crash_write_text(fd, " (");
    crash_write_text(fd, sigabbrev_np(signal_number) ? sigabbrev_np(signal_number) : "?");
    crash_write_text(fd, "), process ");
    crash_write_number(fd, static_cast<long>(::getpid()));
    crash_write_text(fd, "\nstack:\n");
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
  }
  // The default action ends the process as the signal would have.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

void VLMCrashReporter::start(const std::filesystem::path& folder) {
  const std::string path = (folder / ("crash-" + std::to_string(::getpid()) + ".txt")).string();
  // The path and its terminator must fit; a longer one leaves the previous path in force.
  if (path.size() >= sizeof crash_report_path) return;
  std::memcpy(crash_report_path, path.c_str(), path.size() + 1);
  if (crash_handlers_installed) return;
  crash_handlers_installed = true;
  // backtrace loads its unwinder on first use; doing that now keeps the handler from allocating.
  void* warm_up[1];
  ::backtrace(warm_up, 1);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND restores the default action on entry, so a second fault of the same kind inside
  // the handler ends the process instead of recursing. SA_NODEFER leaves the signal unblocked, so
  // raise() acts at once.
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int signal_number : fatal_signals) ::sigaction(signal_number, &action, nullptr);
}

std::filesystem::path VLMCrashReporter::report_file() { return crash_report_path; }

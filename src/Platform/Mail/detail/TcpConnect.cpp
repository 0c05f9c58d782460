#include "Platform/Mail/detail/TcpConnect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace nova::mail::detail {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct FreeAddresses {
  void operator()(addrinfo* head) const { freeaddrinfo(head); }
};
using AddressList = std::unique_ptr<addrinfo, FreeAddresses>;

// A resolution running on a helper thread; the waiter may leave before it ends.
struct PendingLookup {
  std::mutex mutex;
  int done_fd = -1;
  int status = 0;
  addrinfo* result = nullptr;
  bool abandoned = false;
  ~PendingLookup() {
    if (result) freeaddrinfo(result);
    if (done_fd >= 0) close(done_fd);
  }
};

addrinfo lookup_hints(bool numeric) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = numeric ? AI_NUMERICHOST | AI_NUMERICSERV : AI_NUMERICSERV;
  return hints;
}

int remaining_ms(SteadyClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until `fd` shows `events`, the wake descriptor fires or the deadline passes.
enum class Wait { ready, woken, timed_out, failed };
Wait wait_for(int fd, short events, int wake_fd, SteadyClock::time_point deadline) {
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {wake_fd, POLLIN, 0}};
    int r = poll(fds, 2, remaining_ms(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Wait::failed;
    if (fds[1].revents & POLLIN) return Wait::woken;
    if (r == 0) return Wait::timed_out;
    return Wait::ready;
  }
}

MailError cancelled() { return {MailError::Kind::cancelled, "the connection attempt was stopped"}; }

std::variant<AddressList, MailError> resolve(const std::string& host, uint16_t port, int wake_fd,
                                             SteadyClock::time_point deadline) {
  const std::string service = std::to_string(port);
  addrinfo numeric = lookup_hints(true);
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), service.c_str(), &numeric, &found) == 0) return AddressList(found);

  // A name: the system resolver blocks, so it runs on a helper thread that is left behind when
  // the wait is broken off.
  auto pending = std::make_shared<PendingLookup>();
  pending->done_fd = eventfd(0, EFD_CLOEXEC);
  if (pending->done_fd < 0) return MailError{MailError::Kind::connection, "cannot wait for the name lookup"};
  std::thread([pending, host, service] {
    addrinfo hints = lookup_hints(false);
    addrinfo* result = nullptr;
    int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
    std::lock_guard lock(pending->mutex);
    pending->status = status;
    pending->result = result;
    uint64_t one = 1;
    (void)!write(pending->done_fd, &one, sizeof one);
  }).detach();

  Wait wait = wait_for(pending->done_fd, POLLIN, wake_fd, deadline);
  if (wait == Wait::woken) return cancelled();
  if (wait != Wait::ready) return MailError{MailError::Kind::connection, "the name lookup of " + host + " timed out"};
  std::lock_guard lock(pending->mutex);
  if (pending->status != 0 || !pending->result) {
    return MailError{MailError::Kind::connection, "cannot find the host " + host + ": " + gai_strerror(pending->status)};
  }
  AddressList list(pending->result);
  pending->result = nullptr;
  return list;
}

}  // namespace

bool is_ip_literal(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

std::variant<int, MailError> tcp_connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout,
                                         int wake_fd) {
  const SteadyClock::time_point deadline = SteadyClock::now() + timeout;
  auto resolved = resolve(host, port, wake_fd, deadline);
  if (auto* error = std::get_if<MailError>(&resolved)) return *error;
  const AddressList& list = std::get<AddressList>(resolved);

  std::string last_problem = "no address";
  for (addrinfo* address = list.get(); address; address = address->ai_next) {
    int fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address->ai_protocol);
    if (fd < 0) {
      last_problem = std::strerror(errno);
      continue;
    }
    int r = connect(fd, address->ai_addr, address->ai_addrlen);
    if (r < 0 && errno != EINPROGRESS) {
      last_problem = std::strerror(errno);
      close(fd);
      continue;
    }
    if (r < 0) {
      Wait wait = wait_for(fd, POLLOUT, wake_fd, deadline);
      if (wait == Wait::woken) {
        close(fd);
        return cancelled();
      }
      if (wait != Wait::ready) {
        close(fd);
        last_problem = "timed out";
        break;
      }
      int so_error = 0;
      socklen_t length = sizeof so_error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &length);
      if (so_error != 0) {
        last_problem = std::strerror(so_error);
        close(fd);
        continue;
      }
    }
    // libetpan's TLS layer wants a blocking descriptor for its handshake.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
    return fd;
  }
  return MailError{MailError::Kind::connection,
                   "cannot connect to " + host + " port " + std::to_string(port) + ": " + last_problem};
}

}  // namespace nova::mail::detail

#include "Platform/Google/LoopbackRedirectListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace nova::google {
namespace {

using SteadyClock = std::chrono::steady_clock;

// More connections than a browser opens at once; later ones are dropped at once.
constexpr std::size_t max_connections = 32;
constexpr auto send_limit = std::chrono::seconds(5);

// A socket of the loopback address on `port` (0: any), listening; -1 with errno set when not.
int listen_on(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // Lets a new sign-in take the port while connections of the last one linger in TIME_WAIT; on
  // Linux it never lets two listeners share a port.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

int bound_port(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  return ntohs(address.sin_port);
}

// Writes all of `text` within the send limit (the socket is made blocking for it).
void send_all(int fd, const std::string& text) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  timeval limit{static_cast<time_t>(send_limit.count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Ends an answered connection: what the peer still sends is read away first, so that closing
// does not reset the connection and lose the answer on its way.
void finish(int fd) {
  ::shutdown(fd, SHUT_WR);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  char buffer[4096];
  for (int i = 0; i < 64 && ::recv(fd, buffer, sizeof buffer, 0) > 0; ++i) {
  }
  ::close(fd);
}

std::string response(const char* status, const std::string& body) {
  std::string head = std::string("HTTP/1.1 ") + status +
                     "\r\n"
                     "Content-Type: text/html; charset=utf-8\r\n"
                     "Content-Length: " +
                     std::to_string(body.size()) +
                     "\r\n"
                     "Cache-Control: no-store\r\n"
                     // The page's address holds the code: nothing the page might load learns it.
                     "Referrer-Policy: no-referrer\r\n"
                     "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\n"
                     "Connection: close\r\n\r\n";
  return head + body;
}

// The target of a request head when it is a GET of `path` ("/path" or "/path?…"), else empty.
std::string redirect_target(const std::string& head, const std::string& path) {
  const auto line_end = head.find("\r\n");
  const std::string line = head.substr(0, line_end);
  const auto first = line.find(' ');
  const auto last = line.rfind(' ');
  if (first == std::string::npos || last == first) return {};
  if (line.compare(0, first, "GET") != 0) return {};
  if (line.compare(last + 1, std::string::npos, "HTTP/1.1") != 0 &&
      line.compare(last + 1, std::string::npos, "HTTP/1.0") != 0) {
    return {};
  }
  const std::string target = line.substr(first + 1, last - first - 1);
  if (target.empty() || target.front() != '/') return {};
  const std::string target_path = target.substr(0, target.find_first_of("?#"));
  if (target_path != path) return {};
  return target.substr(0, target.find('#'));
}

struct Connection {
  int fd;
  std::string head;
  SteadyClock::time_point deadline;
};

}  // namespace

std::unique_ptr<LoopbackRedirectListener> LoopbackRedirectListener::open(Options options,
                                                                         std::shared_ptr<DispatchQueue> queue,
                                                                         Received received, std::string* error) {
  if (options.path.empty()) options.path = "/";
  int fd = listen_on(options.preferred_port);
  if (fd < 0 && options.preferred_port != 0 && (errno == EADDRINUSE || errno == EACCES)) fd = listen_on(0);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  const int port = bound_port(fd);
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (port <= 0 || wake < 0) {
    if (error) *error = std::strerror(errno);
    ::close(fd);
    if (wake >= 0) ::close(wake);
    return nullptr;
  }
  return std::unique_ptr<LoopbackRedirectListener>(
      new LoopbackRedirectListener(fd, wake, port, std::move(options), std::move(queue), std::move(received)));
}

LoopbackRedirectListener::LoopbackRedirectListener(int listen_fd, int wake_fd, int port, Options options,
                                                   std::shared_ptr<DispatchQueue> queue, Received received)
    : listen_fd_(listen_fd),
      wake_fd_(wake_fd),
      port_(port),
      options_(std::move(options)),
      queue_(std::move(queue)),
      received_(std::move(received)) {
  thread_ = std::thread([this] { serve(); });
}

LoopbackRedirectListener::~LoopbackRedirectListener() { close(); }

std::string LoopbackRedirectListener::redirect_uri() const {
  return "http://127.0.0.1:" + std::to_string(port_) + (options_.path == "/" ? std::string() : options_.path);
}

void LoopbackRedirectListener::close() {
  std::call_once(closed_, [this] {
    live_->store(false);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(wake_fd_);
  });
}

void LoopbackRedirectListener::serve() {
  std::vector<Connection> connections;
  std::string target;
  const auto drop = [&](std::size_t index, bool answered = false) {
    if (answered) {
      finish(connections[index].fd);
    } else {
      ::close(connections[index].fd);
    }
    connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(index));
  };
  while (target.empty()) {
    std::vector<pollfd> fds{{wake_fd_, POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    auto next_deadline = SteadyClock::time_point::max();
    for (const auto& connection : connections) {
      fds.push_back({connection.fd, POLLIN, 0});
      next_deadline = std::min(next_deadline, connection.deadline);
    }
    int wait_ms = -1;
    if (next_deadline != SteadyClock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_deadline - SteadyClock::now()).count();
      wait_ms = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    }
    if (::poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR) break;
    if (fds[0].revents) break;  // closed

    // Connections first (their index in `fds` is theirs plus two); from the back, so dropping
    // one leaves the indices still to see in place.
    for (std::size_t i = connections.size(); i-- > 0;) {
      Connection& connection = connections[i];
      const short events = fds[i + 2].revents;
      if (events == 0) {
        if (SteadyClock::now() >= connection.deadline) drop(i);
        continue;
      }
      char buffer[4096];
      const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) {
        drop(i);
        continue;
      }
      connection.head.append(buffer, static_cast<std::size_t>(n));
      const auto end = connection.head.find("\r\n\r\n");
      if (end == std::string::npos && connection.head.size() <= max_request_bytes) continue;
      if (end != std::string::npos && end + 4 <= max_request_bytes) {
        target = redirect_target(connection.head.substr(0, end + 2), options_.path);
      }
      if (target.empty()) {
        send_all(connection.fd, response("404 Not Found", "<!DOCTYPE html><title>Not found</title>"));
        drop(i, true);
        continue;
      }
      send_all(connection.fd, response("200 OK", options_.page_html));
      drop(i, true);
      break;
    }
    if (!target.empty()) break;

    if (fds[1].revents) {
      for (;;) {
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        if (connections.size() >= max_connections) {
          ::close(fd);
          continue;
        }
        connections.push_back({fd, {}, SteadyClock::now() + options_.idle_limit});
      }
    }
  }
  for (const auto& connection : connections) ::close(connection.fd);
  ::close(listen_fd_);  // the port is free before the redirect is handed on
  if (target.empty() || !live_->load()) return;
  queue_->async([live = live_, received = received_, url = "http://127.0.0.1:" + std::to_string(port_) + target] {
    if (live->load() && received) received(url);
  });
}

}  // namespace nova::google

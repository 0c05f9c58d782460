// The one-shot listener that takes a desktop sign-in's redirect: what it answers, what it hands
// on, and that it leaves its port as it found it.
#include "Platform/Google/LoopbackRedirectListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

using nova::google::LoopbackRedirectListener;

namespace {

constexpr auto kCap = std::chrono::seconds(30);  // catches hangs only

// What the listener handed on, as it arrives.
class Inbox {
 public:
  void put(std::string url) {
    std::lock_guard lock(mutex_);
    urls_.push_back(std::move(url));
    changed_.notify_all();
  }
  std::optional<std::string> wait() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kCap, [&] { return !urls_.empty(); })) return std::nullopt;
    return urls_.front();
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return urls_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> urls_;
};

int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval limit{kCap.count(), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything the peer sends until it closes the connection.
std::string read_all(int fd) {
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
  return all;
}

// Sends `request` on a new connection and returns the whole answer.
std::string ask(int port, const std::string& request) {
  const int fd = connect_to(port);
  if (fd < 0) return "no connection";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer = read_all(fd);
  ::close(fd);
  return answer;
}

std::string get(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

std::string status_line(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

class LoopbackRedirectListenerTest : public ::testing::Test {
 protected:
  std::unique_ptr<LoopbackRedirectListener> open(int preferred_port = 0, std::string path = "/") {
    LoopbackRedirectListener::Options options;
    options.preferred_port = preferred_port;
    options.path = std::move(path);
    options.page_html = "<p>done</p>";
    options.idle_limit = idle_limit;
    std::string error;
    auto listener = LoopbackRedirectListener::open(options, queue_, [this](std::string url) { inbox.put(url); },
                                                   &error);
    EXPECT_TRUE(listener) << error;
    return listener;
  }

  std::chrono::seconds idle_limit{30};
  Inbox inbox;

 private:
  std::shared_ptr<nova::DispatchQueue> queue_ = nova::DispatchQueue::serial("redirect test");
};

// The redirect is answered with the page and handed on; afterwards the port takes a new listener.
TEST_F(LoopbackRedirectListenerTest, TakesTheRedirectOnceAndFreesItsPort) {
  auto listener = open();
  const int port = listener->port();
  EXPECT_EQ(listener->redirect_uri(), "http://127.0.0.1:" + std::to_string(port));

  const std::string answer = ask(port, get("/?code=4%2Fx&state=abc#frag"));
  EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
  EXPECT_NE(answer.find("<p>done</p>"), std::string::npos);
  EXPECT_NE(answer.find("Referrer-Policy: no-referrer"), std::string::npos);
  EXPECT_EQ(inbox.wait(), "http://127.0.0.1:" + std::to_string(port) + "/?code=4%2Fx&state=abc");

  // Nothing listens any more, and a new listener gets the same port.
  EXPECT_EQ(connect_to(port), -1);
  auto next = open(port);
  EXPECT_EQ(next->port(), port);
  EXPECT_EQ(inbox.count(), 1u);
}

// Anything but a GET of the redirect's path gets 404 and the listener goes on waiting.
TEST_F(LoopbackRedirectListenerTest, EveryOtherRequestGets404) {
  auto listener = open(0, "/callback");
  const std::string long_header = "GET /callback HTTP/1.1\r\nX-Long: " +
                                  std::string(LoopbackRedirectListener::max_request_bytes, 'a') + "\r\n\r\n";
  const std::vector<std::pair<const char*, std::string>> others = {
      {"another path", get("/favicon.ico")},
      {"the root", get("/")},
      {"below the path", get("/callback/more?code=x")},
      {"a longer path", get("/callbacks?code=x")},
      {"a POST", "POST /callback?code=x HTTP/1.1\r\nContent-Length: 0\r\n\r\n"},
      {"an absolute target", get("http://127.0.0.1/callback?code=x")},
      {"no version", "GET /callback?code=x\r\n\r\n"},
      {"an oversized head", long_header},
      {"not HTTP", "hello\r\n\r\n"},
  };
  for (const auto& [name, request] : others) {
    EXPECT_EQ(status_line(ask(listener->port(), request)), "HTTP/1.1 404 Not Found") << name;
  }
  EXPECT_EQ(inbox.count(), 0u);
  EXPECT_EQ(status_line(ask(listener->port(), get("/callback?code=x&state=y"))), "HTTP/1.1 200 OK");
  EXPECT_EQ(inbox.wait(), "http://127.0.0.1:" + std::to_string(listener->port()) + "/callback?code=x&state=y");
  EXPECT_EQ(listener->redirect_uri(), "http://127.0.0.1:" + std::to_string(listener->port()) + "/callback");
}

// A connection that never sends holds nobody up, and is dropped after the idle limit.
TEST_F(LoopbackRedirectListenerTest, ASilentConnectionNeitherBlocksNorStays) {
  idle_limit = std::chrono::seconds(1);
  auto listener = open();
  const int silent = connect_to(listener->port());
  ASSERT_GE(silent, 0);
  const int half = connect_to(listener->port());
  ::send(half, "GET /?code=", 11, MSG_NOSIGNAL);  // a request that never ends
  EXPECT_EQ(read_all(silent), "");                 // closed by the listener, not by the cap
  EXPECT_EQ(read_all(half), "");
  ::close(silent);
  ::close(half);

  auto second = open();
  const int idle = connect_to(second->port());
  EXPECT_EQ(status_line(ask(second->port(), get("/?code=c&state=s"))), "HTTP/1.1 200 OK");
  EXPECT_TRUE(inbox.wait());
  ::close(idle);
}

// A taken port sends the listener to a free one; the redirect names the port bound.
TEST_F(LoopbackRedirectListenerTest, ATakenPortGivesAnother) {
  auto first = open();
  auto second = open(first->port());
  ASSERT_TRUE(second);
  EXPECT_NE(second->port(), first->port());
  EXPECT_EQ(second->redirect_uri(), "http://127.0.0.1:" + std::to_string(second->port()));
}

// Closed before any redirect: the port is free, nothing is handed on, and closing again is harmless.
TEST_F(LoopbackRedirectListenerTest, ClosingFreesThePortAndHandsNothingOn) {
  auto listener = open();
  const int port = listener->port();
  const int waiting = connect_to(port);
  listener->close();
  listener->close();
  EXPECT_EQ(read_all(waiting), "");
  ::close(waiting);
  EXPECT_EQ(connect_to(port), -1);
  EXPECT_EQ(open(port)->port(), port);
  EXPECT_EQ(inbox.count(), 0u);
}

}  // namespace

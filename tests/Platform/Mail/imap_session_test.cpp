// The IMAP session's own behaviour, against loopback sockets that misbehave on purpose: no
// server, a server that never answers, one that speaks no TLS.
#include "Platform/Mail/ImapSession.h"
#include "imap/support/Completion.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using nova::mail::ImapAuthType;
using nova::mail::ImapSession;
using nova::mail::ImapSessionSettings;
using nova::mail::MailError;
using nova::test::Completion;

namespace {

// A loopback listener. With `greeting` empty it accepts connections (the kernel completes the
// handshake) and never reads or writes; otherwise it writes the greeting in clear to whoever
// connects and leaves the connection open.
class LoopbackListener {
 public:
  explicit LoopbackListener(std::string greeting = {}) : greeting_(std::move(greeting)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 8);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (!greeting_.empty()) {
      thread_ = std::thread([this] {
        for (;;) {
          int client = accept(fd_, nullptr, nullptr);
          if (client < 0 || stopping_) {
            if (client >= 0) ::close(client);
            return;
          }
          (void)!write(client, greeting_.data(), greeting_.size());
          clients_.push_back(client);
        }
      });
    }
  }
  ~LoopbackListener() {
    stopping_ = true;
    shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    for (int client : clients_) ::close(client);
    ::close(fd_);
  }
  uint16_t port() const { return port_; }

 private:
  std::string greeting_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<int> clients_;
};

uint16_t closed_port() {
  LoopbackListener listener;
  return listener.port();  // closed again when the listener goes
}

ImapSessionSettings settings_for(uint16_t port) {
  ImapSessionSettings settings;
  settings.host = "127.0.0.1";
  settings.port = port;
  settings.username = "ann@example.org";
  settings.oauth2_token = "ya29.token";
  settings.auth_type = ImapAuthType::xoauth2;
  settings.timeout = std::chrono::hours(1);  // only a way out that works ends the waits below
  return settings;
}

}  // namespace

TEST(ImapSession, FailuresToConnectEndWithTheConnectionError) {
  LoopbackListener clear_text("* OK not TLS at all\r\n");
  for (uint16_t port : {closed_port(), clear_text.port()}) {
    SCOPED_TRACE(port);
    ImapSession session(settings_for(port));
    Completion done;
    session.folder_info_operation("INBOX")->start(done.handler());
    ASSERT_TRUE(done.wait());
    ASSERT_TRUE(done.error());
    EXPECT_EQ(done.error()->kind, MailError::Kind::connection) << done.error()->text();
    EXPECT_EQ(done.calls(), 1);
  }
}

TEST(ImapSession, NoHostIsAConnectionError) {
  ImapSessionSettings settings = settings_for(993);
  settings.host.clear();
  ImapSession session(settings);
  Completion done;
  session.idle_operation("INBOX", 0)->start(done.handler());
  ASSERT_TRUE(done.wait());
  ASSERT_TRUE(done.error());
  EXPECT_EQ(done.error()->kind, MailError::Kind::connection);
}

// A server that never answers the TLS handshake holds the worker in a read that only a way out
// can end: each of these must free it.
TEST(ImapSession, AWorkerWaitingOnASilentServerIsFreedAtOnce) {
  LoopbackListener silent;
  for (const char* how : {"cancel", "cancel all", "end of the session"}) {
    SCOPED_TRACE(how);
    auto session = std::make_unique<ImapSession>(settings_for(silent.port()));
    auto stuck = session->folder_info_operation("INBOX");
    Completion stuck_done;
    stuck->start(stuck_done.handler());
    std::this_thread::sleep_for(100ms);  // let the worker reach the handshake

    const std::string way = how;
    if (way == "end of the session") {
      auto ending = std::async(std::launch::async, [&] { session.reset(); });
      ASSERT_EQ(ending.wait_for(20s), std::future_status::ready);
    } else {
      if (way == "cancel") stuck->cancel();
      else session->cancel_all_operations();
      // The next operation runs only once the worker is free again.
      Completion disconnected;
      session->disconnect_operation()->start(disconnected.handler());
      ASSERT_TRUE(disconnected.wait(20s));
      EXPECT_FALSE(disconnected.error());
      EXPECT_TRUE(stuck->is_cancelled());
    }
    EXPECT_EQ(stuck_done.calls(), 0);
  }
}

TEST(ImapSession, OperationsStartedOnceTheSessionIsGoneReportCancelled) {
  auto session = std::make_unique<ImapSession>(settings_for(closed_port()));
  auto idle = session->idle_operation("INBOX", 0);
  session.reset();
  Completion done;
  idle->start(done.handler());
  ASSERT_TRUE(done.wait());
  ASSERT_TRUE(done.error());
  EXPECT_EQ(done.error()->kind, MailError::Kind::cancelled);
}

TEST(ImapSession, AnOperationStartsOnlyOnceAndNotAfterCancel) {
  ImapSession session(settings_for(closed_port()));
  auto info = session.folder_info_operation("INBOX");
  Completion first, second;
  info->start(first.handler());
  info->start(second.handler());
  ASSERT_TRUE(first.wait());
  auto cancelled = session.folder_info_operation("INBOX");
  cancelled->cancel();
  Completion never;
  cancelled->start(never.handler());
  // A later operation's completion comes after anything the earlier ones would have sent.
  Completion last;
  session.disconnect_operation()->start(last.handler());
  ASSERT_TRUE(last.wait());
  EXPECT_EQ(first.calls(), 1);
  EXPECT_EQ(second.calls(), 0);
  EXPECT_EQ(never.calls(), 0);
}

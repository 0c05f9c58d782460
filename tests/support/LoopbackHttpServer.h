// An HTTP server on 127.0.0.1 for tests: routes are set on `server` before start(); answers
// close their connection, so stopping never waits for an idle keep-alive.
#pragma once

#include "support/LoopbackPort.h"

#include <httplib.h>

#include <string>
#include <thread>

namespace nova::test {

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  explicit LoopbackHttpServer(httplib::Server& server);  // serve routes of a server made elsewhere
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  httplib::Server& server() { return *server_; }
  void start();
  void stop();
  int port() const { return port_; }
  std::string url(const std::string& path, const char* scheme = "http") const;

 private:
  httplib::Server own_;
  httplib::Server* server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace nova::test

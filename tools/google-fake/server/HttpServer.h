// Serves the service over HTTP on a loopback address.
#pragma once

#include <memory>
#include <string>

namespace nova::google_fake {

class GoogleFake;

class HttpServer {
 public:
  explicit HttpServer(GoogleFake& service);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds to `host`:`port` (0: any free port) and returns the port; throws std::runtime_error.
  int bind(const std::string& host, int port);
  // Serves until `stop` is called (from another thread).
  void run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True for a dotted IPv4 address in 127.0.0.0/8.
bool is_loopback_address(const std::string& host);

}  // namespace nova::google_fake

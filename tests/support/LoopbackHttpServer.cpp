/*
 * Runs an httplib server on a thread of its own, at a loopback port the system picks, until it is
 * stopped or destroyed.
 */
#include "support/LoopbackHttpServer.h"

#include <chrono>

namespace nova::test {

LoopbackHttpServer::LoopbackHttpServer() : server_(&own_) {}
LoopbackHttpServer::LoopbackHttpServer(httplib::Server& server) : server_(&server) {}

LoopbackHttpServer::~LoopbackHttpServer() { stop(); }

void LoopbackHttpServer::start() {
  server_->set_keep_alive_max_count(1);
  port_ = server_->bind_to_any_port("127.0.0.1");
  // The port is bound before the thread starts, so url() is already right; the wait below lets
  // start() return only once the server runs.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackHttpServer::stop() {
  // The destructor calls this too, so a second stop, or one without a start, must do nothing.
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

std::string LoopbackHttpServer::url(const std::string& path, const char* scheme) const {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace nova::test

// The receiving end of a desktop sign-in's redirect: a one-shot HTTP listener on 127.0.0.1.
//
// The browser is sent back to "http://127.0.0.1:<port><path>?code=…&state=…". The listener
// answers exactly one GET whose path is the redirect's with the given page, hands the request's
// URL to its queue and stops listening. Every other request (another path, another method, an
// absolute target, a request that is too long) gets 404 and the listener keeps waiting. A
// connection that stays silent is dropped after a while without holding up the others
// (browsers open connections they may never use).
//
// It binds the loopback address only, never every interface. Its own thread serves it; `close`
// stops it and the port is free again when `close` returns.
#pragma once

#include "Platform/Dispatch/DispatchQueue.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace nova::google {

class LoopbackRedirectListener {
 public:
  // Gets "http://127.0.0.1:<port>" followed by the request's target, on the given queue.
  using Received = std::function<void(std::string url)>;

  struct Options {
    int preferred_port = 0;      // 0: any free port
    std::string path = "/";      // the redirect's path
    std::string page_html;       // the answer to the redirect
    std::chrono::seconds idle_limit{30};  // a connection that sends nothing complete for this long is dropped
  };

  // Listens on the preferred port, or on a free port when that one is taken. Null when no port
  // can be bound at all (`error` then says why).
  static std::unique_ptr<LoopbackRedirectListener> open(Options options, std::shared_ptr<DispatchQueue> queue,
                                                        Received received, std::string* error = nullptr);
  ~LoopbackRedirectListener();
  LoopbackRedirectListener(const LoopbackRedirectListener&) = delete;
  LoopbackRedirectListener& operator=(const LoopbackRedirectListener&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" plus the path ("/" stays out, as in the configured redirect).
  std::string redirect_uri() const;

  // Stops listening and drops every connection; nothing is handed to the queue afterwards (an
  // item already queued finds the listener closed and does nothing). Safe to call more than
  // once, from any thread; the destructor calls it.
  void close();

  // The largest request head taken (request line and headers).
  static constexpr std::size_t max_request_bytes = 16 * 1024;

 private:
  LoopbackRedirectListener(int listen_fd, int wake_fd, int port, Options options,
                           std::shared_ptr<DispatchQueue> queue, Received received);
  void serve();

  const int listen_fd_;
  const int wake_fd_;  // an eventfd that wakes the thread to stop
  const int port_;
  const Options options_;
  std::shared_ptr<DispatchQueue> queue_;
  Received received_;
  std::shared_ptr<std::atomic<bool>> live_ = std::make_shared<std::atomic<bool>>(true);
  std::thread thread_;
  std::once_flag closed_;
};

}  // namespace nova::google

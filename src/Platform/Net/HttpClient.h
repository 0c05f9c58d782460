// An asynchronous HTTP client: one transfer thread drives every request of the process,
// reusing connections. Only http and https are spoken, TLS peers are always verified, and a
// request can be cancelled from any thread. Completions and progress run on the transfer
// thread; a cancelled request's completion runs once, with the cancelled error.
#pragma once

#include "Platform/Net/HttpTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nova::net {

class HttpTask {
 public:
  virtual ~HttpTask() = default;
  // Stops the transfer; the completion then receives the cancelled error (unless it already ran).
  virtual void cancel() = 0;
};

struct HttpClientSettings {
  // A PEM file of certificate authorities to trust instead of the system's (tests).
  std::string ca_file;
  std::string user_agent = "Nova";
  // The largest answer body kept, counted after decompression; a larger one ends the request
  // with the too_large error. Above the largest answer Gmail gives (an attachment of 50 MB in
  // base64).
  int64_t max_body_bytes = int64_t{128} << 20;
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientSettings settings = {});
  ~HttpClient();  // cancels what is still running and waits for the transfer thread
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The process's shared client.
  static HttpClient& shared();
  // Replaces the shared client's settings for requests started afterwards.
  void set_settings(HttpClientSettings settings);

  std::shared_ptr<HttpTask> start(HttpRequest request, HttpCompletion completion,
                                  HttpProgressHandler progress = {});

  // The end of the client (the process's last step): the transfers under way and waiting are
  // cancelled (their completions get the cancelled error, on the transfer thread) and the
  // transfer thread ends; a request started afterwards completes at once, on the calling thread,
  // with the cancelled error. Returns at once.
  void close();
  // True once the transfer thread has ended after close(); it is joined then.
  bool closed();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace nova::net

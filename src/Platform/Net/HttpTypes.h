// Requests, answers and transport errors of the HTTP client.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nova::net {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HeaderList headers;
  std::string body;
  // The longest silence allowed while connecting or transferring (not a cap on the whole
  // exchange: a large download that keeps moving is never cut off).
  std::chrono::milliseconds timeout{60000};
  bool follow_redirects = true;
};

struct HttpResponse {
  long status = 0;
  std::string url;  // the final URL after redirects
  HeaderList headers;
  std::string body;

  // The first header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

struct HttpError {
  // cannot_connect: the request never left (no route, refused, name unknown);
  // connection_lost: the connection broke while the request or its answer was on the way, so
  // the server may have acted on it; too_large: the answer's body, once decoded, would be larger
  // than the client's cap.
  enum class Kind { cancelled, timed_out, cannot_connect, connection_lost, tls, bad_url, other, too_large };
  Kind kind = Kind::other;
  int code = 0;  // the transport library's code
  std::string message;

  std::string text() const;
};

struct HttpProgress {
  int64_t bytes_sent = 0;
  int64_t bytes_to_send = 0;  // 0 when unknown
  int64_t bytes_received = 0;
  int64_t bytes_to_receive = 0;  // 0 when unknown
};

// Exactly one of the two is present.
using HttpCompletion = std::function<void(std::optional<HttpResponse>, std::optional<HttpError>)>;
using HttpProgressHandler = std::function<void(const HttpProgress&)>;

bool header_name_equals(std::string_view a, std::string_view b);

}  // namespace nova::net

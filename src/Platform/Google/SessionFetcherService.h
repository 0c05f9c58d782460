// Plain URL fetches made on an account's behalf (user information, pictures, contact photos).
// The account's access token goes only to Google: a request is authorised when its URL is on
// one of the configured Google web hosts (scheme, host and port compared, so https to Google's
// own hosts, or the loopback service a test configured); any other URL is fetched without
// credentials. Redirects are followed by the HTTP client, which never carries the Authorization
// header to another host, port or scheme.
//
// An answer with a status of 300 or more is a failure (with the status and its decoded error
// body); failures worth another try are retried as RetryPolicy says. Completions run once, on the
// callback queue.
#pragma once

#include "Platform/Google/Authorizer.h"
#include "Platform/Google/CallTicket.h"
#include "Platform/Google/RetryPolicy.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nova {
class DispatchQueue;
namespace net {
class HttpClient;
struct HttpRequest;
}  // namespace net
}  // namespace nova

namespace nova::google {

struct SessionFetcherSettings {
  RetryPolicy retry;             // RetryPolicy::none() turns retries off
  std::shared_ptr<Clock> clock;  // Clock::current() when absent
  std::shared_ptr<DispatchQueue> callback_queue;  // absent: the global queue
  net::HttpClient* http = nullptr;                // absent: the shared client
};

class SessionFetcherService {
 public:
  // The body of a success ("" when it had none), or the failure.
  using Completion = std::function<void(std::optional<std::string> data, std::optional<GoogleError> error)>;

  // Without an authorizer every fetch goes out without credentials.
  explicit SessionFetcherService(std::shared_ptr<Authorizer> authorizer, SessionFetcherSettings settings = {});
  ~SessionFetcherService();

  std::shared_ptr<Authorizer> authorizer() const;

  // Starts the fetch; cancelling the ticket ends it with the cancelled transport error.
  std::shared_ptr<CallTicket> fetch(net::HttpRequest request, Completion completion);

  // Whether a request for `url` carries the account's credentials.
  static bool authorizes(const std::string& url);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace nova::google

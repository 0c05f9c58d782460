// One account's REST service for one Google API: runs queries and batches against its base
// URL with the account's access token, retrying as RetryPolicy says and pacing its calls to the
// account's quota (QuotaPacer; a batch costs what its parts cost). A rate-limit refusal holds
// every call of the service until the wait it asked for has passed, and a batch tries again only
// its refused parts. Completions run on the service's callback queue, exactly once per call,
// also when the call is cancelled.
#pragma once

#include "Platform/Google/Authorizer.h"
#include "Platform/Google/BatchCodec.h"
#include "Platform/Google/CallTicket.h"
#include "Platform/Google/QuotaPacer.h"
#include "Platform/Google/RetryPolicy.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nova {
class DispatchQueue;
namespace net {
class HttpClient;
}
}  // namespace nova

namespace nova::google {

struct RestServiceSettings {
  std::string base_url;  // "https://gmail.googleapis.com", or the loopback service in tests
  std::string batch_path = "/batch/gmail/v1";
  RetryPolicy retry;
  QuotaPacing pacing;            // none by default: calls go out as they come (gmail_quota_pacing)
  std::shared_ptr<Clock> clock;  // Clock::current() when absent; every wait is on it
};

class RestService {
 public:
  using QueryHandler = std::function<void(QueryResult)>;
  // The batch result holds one entry per part (a part the answer left out is a failure); the
  // error is set only when the batch as a whole failed.
  using BatchHandler = std::function<void(std::optional<BatchResult>, std::optional<GoogleError>)>;

  RestService(RestServiceSettings settings, std::shared_ptr<Authorizer> authorizer,
              std::shared_ptr<DispatchQueue> callback_queue, net::HttpClient* client = nullptr);
  ~RestService();

  const std::string& base_url() const;
  std::shared_ptr<Authorizer> authorizer() const;

  std::shared_ptr<CallTicket> execute(Query query, QueryHandler handler, net::HttpProgressHandler progress = {});
  // At most kMaxBatchParts parts; more fail at once without a request, none succeed at once.
  std::shared_ptr<CallTicket> execute_batch(std::vector<BatchPart> parts, BatchHandler handler);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace nova::google

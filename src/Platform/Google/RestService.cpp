#include "Platform/Google/RestService.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Google/detail/RetryingCall.h"
#include "Platform/Net/HttpClient.h"

namespace nova::google {

struct RestService::Shared {
  RestServiceSettings settings;
  std::shared_ptr<detail::CallEnvironment> environment = std::make_shared<detail::CallEnvironment>();
};

namespace {

using detail::cancelled_error;
using detail::RetryingCall;
using detail::Verdict;

// A call of the service: the shared machinery plus the service's base URL and batch path.
class Call : public RetryingCall {
 public:
  explicit Call(std::shared_ptr<RestService::Shared> shared) : RetryingCall(shared->environment), shared_(std::move(shared)) {}

 protected:
  RestService::Shared& shared() { return *shared_; }
  int shared_units_of(const Query& query) const { return shared_->environment->units_of(query); }
  const std::string& url_base() const { return shared_->settings.base_url; }

 private:
  std::shared_ptr<RestService::Shared> shared_;
};

net::HttpRequest json_request(const std::string& method, std::string url, const std::string& token) {
  net::HttpRequest request;
  request.method = method;
  request.url = std::move(url);
  request.follow_redirects = false;
  if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
  request.headers.emplace_back("Accept", "application/json");
  return request;
}

class QueryCall final : public Call {
 public:
  QueryCall(std::shared_ptr<RestService::Shared> shared, Query query, RestService::QueryHandler handler,
            net::HttpProgressHandler progress)
      : Call(std::move(shared)), query_(std::move(query)), handler_(std::move(handler)), progress_(std::move(progress)) {}

 protected:
  net::HttpRequest request(const std::string& token) override {
    net::HttpRequest request = json_request(query_.method, url_base() + query_.path_and_query(), token);
    if (query_.json_body) {
      request.headers.emplace_back("Content-Type", "application/json; charset=UTF-8");
      request.body = *query_.json_body;
    }
    return request;
  }

  Verdict answered(net::HttpResponse response, int attempt) override {
    if (response.status >= 200 && response.status < 300) {
      QueryResult result;
      result.http_status = response.status;
      result.body = std::move(response.body);
      finish([handler = handler_, result = std::move(result)]() mutable { handler(std::move(result)); });
      return Verdict::done;
    }
    GoogleError error = error_of(response);
    if (response.status == 401 && may_refresh_token()) return Verdict::retry_with_new_token;
    if (shared().environment->retry.should_retry(query_, error, attempt)) return retry_for(std::move(error));
    deliver(std::move(error));
    return Verdict::done;
  }

  const Query& retry_query() const override { return query_; }
  int quota_units() const override { return shared_units_of(query_); }
  net::HttpProgressHandler progress_handler() const override { return progress_; }

  void deliver_cancelled() override {
    QueryResult result;
    result.error = cancelled_error();
    finish([handler = handler_, result = std::move(result)]() mutable { handler(std::move(result)); });
  }

  void deliver(std::optional<GoogleError> error) override {
    QueryResult result;
    result.http_status = error ? error->http_status : 0;
    result.error = std::move(error);
    finish([handler = handler_, result = std::move(result)]() mutable { handler(std::move(result)); });
  }

 private:
  Query query_;
  RestService::QueryHandler handler_;
  net::HttpProgressHandler progress_;
};

// Of the failures of the parts tried again, the one whose wait is longest: the answer's
// Retry-After first, then a rate-limit refusal (whose wait may grow longer) over others.
GoogleError longest_wait(const std::map<std::string, GoogleError>& failures) {
  const GoogleError* chosen = nullptr;
  for (const auto& [id, error] : failures) {
    if (!chosen) {
      chosen = &error;
    } else if (error.retry_after && (!chosen->retry_after || *error.retry_after > *chosen->retry_after)) {
      chosen = &error;
    } else if (!chosen->retry_after && !error.retry_after && error.is_rate_limited() && !chosen->is_rate_limited()) {
      chosen = &error;
    }
  }
  return chosen ? *chosen : GoogleError{};
}

class BatchCall final : public Call {
 public:
  BatchCall(std::shared_ptr<RestService::Shared> shared, std::vector<BatchPart> parts, RestService::BatchHandler handler)
      : Call(std::move(shared)), pending_(std::move(parts)), handler_(std::move(handler)) {
    for (const auto& part : pending_) {
      summary_.changes_state |= part.query.changes_state;
      summary_.retry &= part.query.retry;
    }
    summary_.method = "POST";
  }

 protected:
  net::HttpRequest request(const std::string& token) override {
    EncodedBatch batch = encode_batch(pending_, "batch_nova_" + std::to_string(reinterpret_cast<uintptr_t>(this)) +
                                                    "_" + std::to_string(attempt()));
    net::HttpRequest request = json_request("POST", url_base() + shared().settings.batch_path, token);
    request.headers.emplace_back("Content-Type", batch.content_type);
    request.body = std::move(batch.body);
    return request;
  }

  Verdict answered(net::HttpResponse response, int attempt) override {
    if (response.status < 200 || response.status >= 300) {
      GoogleError error = error_of(response);
      if (response.status == 401 && may_refresh_token()) return Verdict::retry_with_new_token;
      if (shared().environment->retry.should_retry(summary_, error, attempt)) return retry_for(std::move(error));
      deliver(std::move(error));
      return Verdict::done;
    }
    auto decoded = decode_batch(response.header("Content-Type").value_or(""), response.body);
    if (!decoded) {
      GoogleError error;
      error.http_status = response.status;
      error.message = "the batch answer is not multipart";
      deliver(std::move(error));
      return Verdict::done;
    }
    // Keep what is final; parts that failed in a way worth retrying stay pending.
    std::vector<BatchPart> again;
    bool all_unauthorized = !pending_.empty();
    for (BatchPart& part : pending_) {
      if (auto ok = decoded->successes.find(part.id); ok != decoded->successes.end()) {
        result_.successes[part.id] = std::move(ok->second);
        all_unauthorized = false;
        continue;
      }
      auto failed = decoded->failures.find(part.id);
      if (failed == decoded->failures.end()) {
        GoogleError missing;
        missing.message = "the batch answer holds no answer for this part";
        result_.failures[part.id] = std::move(missing);
        all_unauthorized = false;
        continue;
      }
      if (failed->second.http_status != 401) all_unauthorized = false;
      if (shared().environment->retry.should_retry(part.query, failed->second, attempt)) {
        again.push_back(std::move(part));
      } else {
        result_.failures[part.id] = std::move(failed->second);
      }
    }
    if (all_unauthorized && may_refresh_token()) {
      return Verdict::retry_with_new_token;  // every part was refused: the token has expired
    }
    if (!again.empty()) {
      pending_ = std::move(again);
      last_failures_.clear();
      for (const auto& part : pending_) last_failures_[part.id] = decoded->failures[part.id];
      return retry_for(longest_wait(last_failures_));
    }
    deliver(std::nullopt);
    return Verdict::done;
  }

  const Query& retry_query() const override { return summary_; }
  // Every part counts, as the quota charges each.
  int quota_units() const override {
    int units = 0;
    for (const auto& part : pending_) units += shared_units_of(part.query);
    return units;
  }

  void deliver_cancelled() override {
    finish([handler = handler_] { handler(std::nullopt, cancelled_error()); });
  }

  void deliver(std::optional<GoogleError> error) override {
    if (error && !result_.successes.empty()) {
      // A later attempt failed as a whole: the parts it carried keep their last failure.
      for (const auto& part : pending_) {
        auto last = last_failures_.find(part.id);
        result_.failures[part.id] = last != last_failures_.end() ? last->second : *error;
      }
      error.reset();
    }
    std::optional<BatchResult> result;
    if (!error) result = std::move(result_);
    finish([handler = handler_, result = std::move(result), error = std::move(error)]() mutable {
      handler(std::move(result), std::move(error));
    });
  }

 private:
  std::vector<BatchPart> pending_;
  RestService::BatchHandler handler_;
  Query summary_;
  BatchResult result_;
  std::map<std::string, GoogleError> last_failures_;
};

}  // namespace

RestService::RestService(RestServiceSettings settings, std::shared_ptr<Authorizer> authorizer,
                         std::shared_ptr<DispatchQueue> callback_queue, net::HttpClient* client)
    : shared_(std::make_shared<Shared>()) {
  detail::CallEnvironment& environment = *shared_->environment;
  environment.retry = settings.retry;
  environment.clock = settings.clock;
  environment.authorizer = std::move(authorizer);
  environment.queue = callback_queue ? std::move(callback_queue) : DispatchQueue::global();
  environment.client = client ? client : &net::HttpClient::shared();
  environment.pacer = std::make_shared<QuotaPacer>(settings.pacing);
  shared_->settings = std::move(settings);
}

RestService::~RestService() = default;

const std::string& RestService::base_url() const { return shared_->settings.base_url; }
std::shared_ptr<Authorizer> RestService::authorizer() const { return shared_->environment->authorizer; }

std::shared_ptr<CallTicket> RestService::execute(Query query, QueryHandler handler, net::HttpProgressHandler progress) {
  auto call = std::make_shared<QueryCall>(shared_, std::move(query), std::move(handler), std::move(progress));
  call->begin();
  return call;
}

namespace {
// The ticket of a call that ended before it started.
struct EndedTicket final : CallTicket {
  void cancel() override {}
};
}  // namespace

std::shared_ptr<CallTicket> RestService::execute_batch(std::vector<BatchPart> parts, BatchHandler handler) {
  if (parts.size() > kMaxBatchParts) {
    GoogleError error;
    error.message = "a batch holds at most " + std::to_string(kMaxBatchParts) + " parts";
    shared_->environment->queue->async([handler = std::move(handler), error] { handler(std::nullopt, error); });
    return std::make_shared<EndedTicket>();
  }
  if (parts.empty()) {
    shared_->environment->queue->async([handler = std::move(handler)] { handler(BatchResult{}, std::nullopt); });
    return std::make_shared<EndedTicket>();
  }
  auto call = std::make_shared<BatchCall>(shared_, std::move(parts), std::move(handler));
  call->begin();
  return call;
}

}  // namespace nova::google

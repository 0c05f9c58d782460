#include "Platform/Google/RestService.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Net/HttpClient.h"

#include <atomic>
#include <mutex>

namespace nova::google {

struct RestService::Shared {
  RestServiceSettings settings;
  std::shared_ptr<Authorizer> authorizer;
  std::shared_ptr<DispatchQueue> queue;
  net::HttpClient* client = nullptr;
  std::mutex random_mutex;
  std::mt19937 random{std::random_device{}()};

  Duration next_delay(int attempt) {
    std::lock_guard lock(random_mutex);
    return settings.retry.delay_after(attempt, random);
  }
  std::shared_ptr<Clock> clock() const { return settings.clock ? settings.clock : Clock::current(); }
};

namespace {

GoogleError cancelled_error() {
  return GoogleError::from_transport(net::HttpError{net::HttpError::Kind::cancelled, 0, "cancelled"});
}

// What an answer means for the call: done, or try (part of) it again.
enum class Verdict { done, retry, retry_with_new_token };

// The machinery every call shares: a token, one HTTP exchange per attempt, the wait between
// attempts, cancellation, and the single delivery of the outcome on the callback queue.
class Call : public CallTicket, public std::enable_shared_from_this<Call> {
 public:
  explicit Call(std::shared_ptr<RestService::Shared> shared) : shared_(std::move(shared)) {}

  void begin() { next_attempt(); }

  void cancel() override {
    if (cancelled_.exchange(true)) return;
    std::shared_ptr<net::HttpTask> task;
    std::shared_ptr<ScheduledWork> wait;
    {
      std::lock_guard lock(mutex_);
      task = task_;
      wait = wait_;
    }
    if (task) task->cancel();
    if (wait) wait->cancel();
    deliver_cancelled();
  }

 protected:
  virtual net::HttpRequest request(const std::string& token) = 0;
  // Reads one answer; returns what to do next.
  virtual Verdict answered(net::HttpResponse response, int attempt) = 0;
  // The call as the retry rule sees it (a batch counts as changing state when a part does).
  virtual const Query& retry_query() const = 0;
  virtual void deliver(std::optional<GoogleError> error) = 0;
  // The cancelled outcome; may run while an answer is being read, so it reads no call state.
  virtual void deliver_cancelled() = 0;
  virtual net::HttpProgressHandler progress_handler() const { return {}; }

  // Runs the outcome once, on the callback queue.
  void finish(std::function<void()> delivery) {
    if (finished_.exchange(true)) return;
    auto self = shared_from_this();
    shared_->queue->async([self, delivery = std::move(delivery)] { delivery(); });
  }
  void deliver_error(GoogleError error) { deliver(std::move(error)); }

  RestService::Shared& shared() { return *shared_; }
  const std::string& url_base() const { return shared_->settings.base_url; }
  int attempt() const { return attempt_; }

 private:
  void next_attempt() {
    if (cancelled_) return;
    ++attempt_;
    auto self = shared_from_this();
    shared_->authorizer->access_token([self](std::optional<std::string> token, std::optional<GoogleError> error) {
      if (!token) {
        self->deliver_error(error.value_or(GoogleError{}));
        return;
      }
      self->send(*token);
    });
  }

  void send(const std::string& token) {
    if (cancelled_) return;
    auto self = shared_from_this();
    auto task = shared_->client->start(
        request(token),
        [self, token](auto response, auto transport) { self->received(token, std::move(response), std::move(transport)); },
        progress_handler());
    std::lock_guard lock(mutex_);
    task_ = task;
    if (cancelled_) task_->cancel();
  }

  void received(const std::string& token, std::optional<net::HttpResponse> response,
                std::optional<net::HttpError> transport) {
    if (cancelled_) return;
    if (transport) {
      GoogleError error = GoogleError::from_transport(*transport);
      if (shared_->settings.retry.should_retry(retry_query(), error, attempt_)) {
        wait_then_retry();
      } else {
        deliver_error(std::move(error));
      }
      return;
    }
    Verdict verdict = answered(std::move(*response), attempt_);
    if (verdict == Verdict::retry_with_new_token) {
      shared_->authorizer->token_rejected(token);
      next_attempt();
    } else if (verdict == Verdict::retry) {
      wait_then_retry();
    }
  }

  void wait_then_retry() {
    auto self = shared_from_this();
    auto wait = shared_->queue->after(
        shared_->next_delay(attempt_), [self] { self->next_attempt(); }, shared_->clock());
    std::lock_guard lock(mutex_);
    wait_ = std::move(wait);
  }

  std::shared_ptr<RestService::Shared> shared_;
  std::mutex mutex_;
  std::shared_ptr<net::HttpTask> task_;
  std::shared_ptr<ScheduledWork> wait_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  int attempt_ = 0;
  bool token_refreshed_ = false;

 protected:
  // A 401 earns one more try with a fresh token.
  bool may_refresh_token() {
    if (token_refreshed_) return false;
    token_refreshed_ = true;
    return true;
  }
};

net::HttpRequest json_request(const std::string& method, std::string url, const std::string& token) {
  net::HttpRequest request;
  request.method = method;
  request.url = std::move(url);
  request.follow_redirects = false;
  request.headers = {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}};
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
      finish([handler = handler_, result = std::move(result)] { handler(result); });
      return Verdict::done;
    }
    GoogleError error = GoogleError::from_answer(response.status, response.body);
    if (response.status == 401 && may_refresh_token()) return Verdict::retry_with_new_token;
    if (shared().settings.retry.should_retry(query_, error, attempt)) return Verdict::retry;
    deliver(std::move(error));
    return Verdict::done;
  }

  const Query& retry_query() const override { return query_; }
  net::HttpProgressHandler progress_handler() const override { return progress_; }

  void deliver_cancelled() override {
    QueryResult result;
    result.error = cancelled_error();
    finish([handler = handler_, result = std::move(result)] { handler(result); });
  }

  void deliver(std::optional<GoogleError> error) override {
    QueryResult result;
    result.http_status = error ? error->http_status : 0;
    result.error = std::move(error);
    finish([handler = handler_, result = std::move(result)] { handler(result); });
  }

 private:
  Query query_;
  RestService::QueryHandler handler_;
  net::HttpProgressHandler progress_;
};

class BatchCall final : public Call {
 public:
  BatchCall(std::shared_ptr<RestService::Shared> shared, std::vector<BatchPart> parts, RestService::BatchHandler handler)
      : Call(std::move(shared)), pending_(std::move(parts)), handler_(std::move(handler)) {
    for (const auto& part : pending_) summary_.changes_state |= part.query.changes_state;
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
      GoogleError error = GoogleError::from_answer(response.status, response.body);
      if (response.status == 401 && may_refresh_token()) return Verdict::retry_with_new_token;
      if (shared().settings.retry.should_retry(summary_, error, attempt)) return Verdict::retry;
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
      if (shared().settings.retry.should_retry(part.query, failed->second, attempt)) {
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
      return Verdict::retry;
    }
    deliver(std::nullopt);
    return Verdict::done;
  }

  const Query& retry_query() const override { return summary_; }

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
    finish([handler = handler_, result = std::move(result), error = std::move(error)] { handler(result, error); });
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
  shared_->settings = std::move(settings);
  shared_->authorizer = std::move(authorizer);
  shared_->queue = callback_queue ? std::move(callback_queue) : DispatchQueue::global();
  shared_->client = client ? client : &net::HttpClient::shared();
}

RestService::~RestService() = default;

const std::string& RestService::base_url() const { return shared_->settings.base_url; }
std::shared_ptr<Authorizer> RestService::authorizer() const { return shared_->authorizer; }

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
    shared_->queue->async([handler = std::move(handler), error] { handler(std::nullopt, error); });
    return std::make_shared<EndedTicket>();
  }
  if (parts.empty()) {
    shared_->queue->async([handler = std::move(handler)] { handler(BatchResult{}, std::nullopt); });
    return std::make_shared<EndedTicket>();
  }
  auto call = std::make_shared<BatchCall>(shared_, std::move(parts), std::move(handler));
  call->begin();
  return call;
}

}  // namespace nova::google

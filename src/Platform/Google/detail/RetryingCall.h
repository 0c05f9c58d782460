// The machinery every Google call shares: an access token from the authorizer (when the call
// carries credentials), one HTTP exchange per attempt, the wait between attempts, one more try
// with a fresh token after a 401, the pacing of the service's quota, cancellation, and the
// single delivery of the outcome on the callback queue. Every wait (the pacing's, the retry's)
// is a wake-up on the service's clock that hands the next step to the callback queue: no thread
// sleeps, and cancelling withdraws the wake-up. The REST service and the session fetcher service derive their calls from it.
#pragma once

#include "Platform/Dispatch/Clock.h"
#include "Platform/Google/Authorizer.h"
#include "Platform/Google/CallTicket.h"
#include "Platform/Google/QuotaPacer.h"
#include "Platform/Google/RetryPolicy.h"
#include "Platform/Net/HttpTypes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>

namespace nova {
class DispatchQueue;
class ScheduledWork;
namespace net {
class HttpClient;
class HttpTask;
}  // namespace net
}  // namespace nova

namespace nova::google {

namespace detail {

// What the calls of one service share.
struct CallEnvironment {
  RetryPolicy retry;
  std::shared_ptr<Clock> clock;            // Clock::current() when absent
  std::shared_ptr<Authorizer> authorizer;  // absent: calls carry no credentials
  std::shared_ptr<DispatchQueue> queue;    // where outcomes are delivered
  net::HttpClient* client = nullptr;
  std::shared_ptr<QuotaPacer> pacer;  // absent: calls are neither paced nor held

  // The wait before attempt `attempt + 1` after `error`.
  Duration next_delay(int attempt, const GoogleError& error);
  int units_of(const Query& query) const { return pacer ? pacer->units_of(query) : 0; }
  std::shared_ptr<Clock> current_clock() const { return clock ? clock : Clock::current(); }

 private:
  std::mutex random_mutex_;
  std::mt19937 random_{std::random_device{}()};
};

GoogleError cancelled_error();

// What an answer means for the call: done, or try (part of) it again.
enum class Verdict { done, retry, retry_with_new_token };

class RetryingCall : public CallTicket, public std::enable_shared_from_this<RetryingCall> {
 public:
  explicit RetryingCall(std::shared_ptr<CallEnvironment> environment) : environment_(std::move(environment)) {}

  void begin() { next_attempt(); }
  void cancel() override;

 protected:
  // Whether this call asks the authorizer for a token (never without an authorizer).
  virtual bool wants_token() const { return true; }
  // The request of one attempt; `token` is empty when the call carries no credentials.
  virtual net::HttpRequest request(const std::string& token) = 0;
  // Reads one answer; returns what to do next.
  virtual Verdict answered(net::HttpResponse response, int attempt) = 0;
  // The call as the retry rule sees it (a batch counts as changing state when a part does).
  virtual const Query& retry_query() const = 0;
  virtual void deliver(std::optional<GoogleError> error) = 0;
  // The cancelled outcome; may run while an answer is being read, so it reads no call state.
  virtual void deliver_cancelled() = 0;
  virtual net::HttpProgressHandler progress_handler() const { return {}; }
  // The quota units the next attempt spends.
  virtual int quota_units() const { return 0; }

  // Runs the outcome once, on the callback queue.
  void finish(std::function<void()> delivery);
  CallEnvironment& environment() { return *environment_; }
  int attempt() const { return attempt_; }
  // A 401 earns one more try with a fresh token (only when the call carried one).
  bool may_refresh_token();
  // The verdict for another try because of `error`, whose Retry-After (or the backoff) sets
  // the wait; a rate-limit refusal holds the service's other calls for as long.
  Verdict retry_for(GoogleError error);
  // The error of an error answer, with its Retry-After.
  static GoogleError error_of(const net::HttpResponse& response);

 private:
  // Waits as the pacing says, then makes the attempt.
  void next_attempt();
  void attempt_now();
  void send(const std::string& token);
  void received(const std::string& token, std::optional<net::HttpResponse> response,
                std::optional<net::HttpError> transport);
  void wait_then_retry(const GoogleError& reason);
  // Runs `step` after `delay` on the callback queue, unless the call is cancelled first.
  void schedule(Duration delay, std::function<void()> step);

  std::shared_ptr<CallEnvironment> environment_;
  std::mutex mutex_;
  std::shared_ptr<net::HttpTask> task_;
  std::shared_ptr<ScheduledWork> wait_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  int attempt_ = 0;
  GoogleError retry_reason_;
  bool token_refreshed_ = false;
  bool carried_token_ = false;
};

}  // namespace detail
}  // namespace nova::google

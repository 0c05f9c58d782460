#include "Platform/Google/detail/RetryingCall.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Net/HttpClient.h"

namespace nova::google::detail {

Duration CallEnvironment::next_delay(int attempt, const GoogleError& error) {
  std::lock_guard lock(random_mutex_);
  return retry.delay_after(attempt, error, random_);
}

GoogleError cancelled_error() {
  return GoogleError::from_transport(net::HttpError{net::HttpError::Kind::cancelled, 0, "cancelled"});
}

void RetryingCall::cancel() {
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

void RetryingCall::finish(std::function<void()> delivery) {
  if (finished_.exchange(true)) return;
  auto self = shared_from_this();
  environment_->queue->async([self, delivery = std::move(delivery)] { delivery(); });
}

bool RetryingCall::may_refresh_token() {
  if (!carried_token_ || token_refreshed_) return false;
  token_refreshed_ = true;
  return true;
}

Verdict RetryingCall::retry_for(GoogleError error) {
  retry_reason_ = std::move(error);
  return Verdict::retry;
}

GoogleError RetryingCall::error_of(const net::HttpResponse& response) {
  return GoogleError::from_answer(response.status, response.body, response.header("Retry-After"));
}

void RetryingCall::next_attempt() {
  if (cancelled_) return;
  if (environment_->pacer) {
    const Duration wait = environment_->pacer->reserve(quota_units(), environment_->current_clock()->now());
    if (wait > Duration::zero()) {
      auto self = shared_from_this();
      schedule(wait, [self] { self->attempt_now(); });
      return;
    }
  }
  attempt_now();
}

void RetryingCall::attempt_now() {
  if (cancelled_) return;
  ++attempt_;
  if (!environment_->authorizer || !wants_token()) {
    send(std::string());
    return;
  }
  auto self = shared_from_this();
  environment_->authorizer->access_token([self](std::optional<std::string> token, std::optional<GoogleError> error) {
    if (!token) {
      self->deliver(error.value_or(GoogleError{}));
      return;
    }
    self->send(*token);
  });
}

void RetryingCall::send(const std::string& token) {
  if (cancelled_) return;
  carried_token_ = !token.empty();
  auto self = shared_from_this();
  auto task = environment_->client->start(
      request(token),
      [self, token](auto response, auto transport) { self->received(token, std::move(response), std::move(transport)); },
      progress_handler());
  std::lock_guard lock(mutex_);
  task_ = task;
  if (cancelled_) task_->cancel();
}

void RetryingCall::received(const std::string& token, std::optional<net::HttpResponse> response,
                            std::optional<net::HttpError> transport) {
  if (cancelled_) return;
  if (transport) {
    GoogleError error = GoogleError::from_transport(*transport);
    if (environment_->retry.should_retry(retry_query(), error, attempt_)) {
      wait_then_retry(error);
    } else {
      deliver(std::move(error));
    }
    return;
  }
  Verdict verdict = answered(std::move(*response), attempt_);
  if (verdict == Verdict::retry_with_new_token) {
    environment_->authorizer->token_rejected(token);
    next_attempt();
  } else if (verdict == Verdict::retry) {
    wait_then_retry(retry_reason_);
  }
}

void RetryingCall::wait_then_retry(const GoogleError& reason) {
  const Duration delay = environment_->next_delay(attempt_, reason);
  if (reason.is_rate_limited() && environment_->pacer) {
    // The whole account is over its quota, not just this call.
    environment_->pacer->hold_until(environment_->current_clock()->now() + delay);
  }
  auto self = shared_from_this();
  schedule(delay, [self] { self->next_attempt(); });
}

void RetryingCall::schedule(Duration delay, std::function<void()> step) {
  if (delay <= Duration::zero()) {
    environment_->queue->async(std::move(step));
    return;
  }
  auto wait = environment_->queue->after(delay, std::move(step), environment_->current_clock());
  std::lock_guard lock(mutex_);
  wait_ = std::move(wait);
  if (cancelled_) wait_->cancel();  // cancel() ran before the wake-up was stored
}

}  // namespace nova::google::detail

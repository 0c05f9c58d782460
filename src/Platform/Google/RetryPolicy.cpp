#include "Platform/Google/RetryPolicy.h"

#include <algorithm>

namespace nova::google {

bool RetryPolicy::should_retry(const Query& query, const GoogleError& error, int attempt) const {
  if (!query.retry) return false;
  // Checked before the transport errors' rules: a rate-limit refusal is never a transport error.
  if (error.is_rate_limited()) return attempt < max_rate_limited_attempts;
  if (attempt >= max_attempts) return false;
  if (error.transport) {
    using Kind = net::HttpError::Kind;
    switch (error.transport->kind) {
      case Kind::cannot_connect: return true;  // nothing was sent
      case Kind::timed_out:
      case Kind::connection_lost:
      case Kind::other: return !query.changes_state;
      case Kind::cancelled:
      case Kind::tls:
      case Kind::bad_url:
      case Kind::too_large: return false;  // the same answer would come again
    }
    return false;
  }
  long status = error.http_status;
  if (status == 503) return true;
  if (status >= 500) return !query.changes_state;
  return false;
}

Duration RetryPolicy::delay_after(int attempt, const GoogleError& error, std::mt19937& random) const {
  if (error.retry_after) return std::clamp(*error.retry_after, Duration::zero(), max_retry_after);
  return backoff_after(attempt, random);
}

Duration RetryPolicy::backoff_after(int attempt, std::mt19937& random) const {
  Duration delay = first_delay;
  for (int i = 1; i < attempt && delay < max_delay; ++i) delay *= 2;
  delay = std::min(delay, max_delay);
  std::uniform_real_distribution<double> spread(1.0 - jitter, 1.0 + jitter);
  return std::chrono::duration_cast<Duration>(delay * spread(random));
}

}  // namespace nova::google

#include "Platform/Google/RetryPolicy.h"

#include <algorithm>

namespace nova::google {

bool RetryPolicy::should_retry(const Query& query, const GoogleError& error, int attempt) const {
  if (!query.retry || attempt >= max_attempts) return false;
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
  if (status == 429 || status == 503) return true;
  if (status >= 500) return !query.changes_state;
  return false;
}

Duration RetryPolicy::delay_after(int attempt, std::mt19937& random) const {
  Duration delay = first_delay;
  for (int i = 1; i < attempt && delay < max_delay; ++i) delay *= 2;
  delay = std::min(delay, max_delay);
  std::uniform_real_distribution<double> spread(1.0 - jitter, 1.0 + jitter);
  return std::chrono::duration_cast<Duration>(delay * spread(random));
}

}  // namespace nova::google

/*
 * Stores routes as lists of path segments and finds the one that fits a request best. Patterns and
 * request paths go through the same split_path, so they are compared segment by segment.
 */
#include "core/Router.h"

#include "core/Encoding.h"

namespace nova::google_fake {

std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto end = slash == std::string::npos ? path.size() : slash;
    // Empty segments are dropped, so "/a//b/" and "/a/b" both give a and b.
    if (end > start) segments.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return segments;
}

void Router::add(std::string http_method, const std::string& pattern, std::string api_method, Access access,
                 int quota_units, Handler handler) {
  routes_.push_back(
      {std::move(http_method), split_path(pattern), std::move(api_method), access, quota_units, std::move(handler)});
}

// The result points into routes_, so a later add may invalidate it; register all routes before
// matching.
std::optional<RouteMatch> Router::match(const std::string& http_method, const std::string& raw_path) const {
  const auto segments = split_path(raw_path);
  std::optional<RouteMatch> best;
  // Starting at -1 lets a pattern made only of parameters, with zero literals, still be chosen.
  int best_literals = -1;
  for (const auto& route : routes_) {
    if (route.http_method != http_method || route.segments.size() != segments.size()) continue;
    RouteMatch candidate{&route, {}};
    int literals = 0;
    bool fits = true;
    for (std::size_t i = 0; i < segments.size() && fits; ++i) {
      const auto& expected = route.segments[i];
      if (expected.size() > 2 && expected.front() == '{' && expected.back() == '}') {
        // Decoding happens after the split, so an encoded "%2F" stays inside its parameter, and a
        // "+" is kept as it is.
        candidate.path[expected.substr(1, expected.size() - 2)] = percent_decode(segments[i], false);
      } else if (expected == segments[i]) {
        ++literals;
      } else {
        fits = false;
      }
    }
    // For "/a/b", the pattern "/a/b" scores 2 and beats "/a/{x}" with 1. The strict comparison
    // leaves a tie with the route added first.
    if (fits && literals > best_literals) {
      best = std::move(candidate);
      best_literals = literals;
    }
  }
  return best;
}

}  // namespace nova::google_fake

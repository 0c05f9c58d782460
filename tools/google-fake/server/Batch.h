// Google's batch format: a multipart/mixed body of application/http parts, each one HTTP
// request with a Content-ID; the answer holds one application/http part per request, with the
// Content-ID "response-" + the request's.
#pragma once

#include "core/Http.h"

#include <string>
#include <utility>
#include <vector>

namespace nova::google_fake {

constexpr std::size_t max_batch_parts = 100;

struct BatchPart {
  std::string content_id;  // without angle brackets
  ApiRequest request;
};

// The parts of a batch request; throws ApiError 400 for a body that is not a batch.
std::vector<BatchPart> parse_batch(const ApiRequest& batch);

// The multipart/mixed answer for the parts' responses, in the order given.
std::string compose_batch(const std::vector<std::pair<std::string, ApiResponse>>& answers, const std::string& boundary);

// The boundary parameter of a multipart Content-Type, or empty.
std::string multipart_boundary(const std::string& content_type);

}  // namespace nova::google_fake

// The multipart/mixed form of Google's batch calls: up to 100 inner HTTP requests in one
// body, and the answer whose parts come back in any order, each named by its Content-ID.
#pragma once

#include "Platform/Google/GoogleTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nova::google {

inline constexpr size_t kMaxBatchParts = 100;

struct BatchPart {
  std::string id;  // the request identifier; its answer comes back as "response-" + id
  Query query;
};

struct EncodedBatch {
  std::string boundary;
  std::string content_type;  // "multipart/mixed; boundary=…"
  std::string body;
};

// The request body for the parts (paths are sent as written, relative to the host).
EncodedBatch encode_batch(const std::vector<BatchPart>& parts, std::string boundary);

// Reads a batch answer: the boundary comes from its Content-Type header, and it delimits parts
// only at the start of a line (inside a line it is content). Every part is placed
// under the identifier its Content-ID names (the "response-" prefix removed); a part that is
// unreadable or names no known identifier is ignored, and parts that never came back are
// reported by the caller. Nothing when the answer is not multipart.
std::optional<BatchResult> decode_batch(std::string_view content_type, std::string_view body);

}  // namespace nova::google

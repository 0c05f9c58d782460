// What one call of a REST service sends: a single query, or a batch of queries that goes out
// as one multipart request.
#pragma once

#include "Platform/Google/BatchCodec.h"
#include "Platform/Google/GoogleTypes.h"

#include <variant>
#include <vector>

namespace nova::google {

struct BatchQuery {
  std::vector<BatchPart> parts;  // in the order they were made
};

using ServiceQuery = std::variant<Query, BatchQuery>;

}  // namespace nova::google

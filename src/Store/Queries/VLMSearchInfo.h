// One search as the store's lists see it: the index its results carry in
// VLMThread.search_index and VLMSearchSuggestion.search_index.
#pragma once

#include <cstdint>

struct VLMSearchInfo {
  std::int64_t search_index = 0;
};

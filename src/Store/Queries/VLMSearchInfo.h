// One search as the store's lists see it: the index its results carry in
// VLMThread.search_index and VLMSearchSuggestion.search_index, and whether it was started from
// a suggestion (its results then leave a suggestion per thread).
#pragma once

#include <cstdint>

struct VLMSearchInfo {
  std::int64_t search_index = 0;
  bool suggestion = false;
};

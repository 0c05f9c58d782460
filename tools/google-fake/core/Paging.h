// maxResults and pageToken: the slice of a result list that one page holds. Page tokens are
// the offset of the page's first item.
#pragma once

#include "core/Http.h"

#include <optional>
#include <string>

namespace nova::google_fake {

struct Page {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::optional<std::string> next_page_token;  // set while items remain after this page
};

Page page_of(const ApiRequest& request, std::size_t total, std::size_t default_size, std::size_t max_size);

}  // namespace nova::google_fake

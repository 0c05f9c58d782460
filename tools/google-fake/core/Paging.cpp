/*
 * Turns the paging parameters of a request into a half-open range [begin, end) over a list of
 * known length. The caller must build the list in the same order on each call, since a token is
 * only a position in it.
 */
#include "core/Paging.h"

#include <algorithm>

namespace nova::google_fake {

namespace {

std::size_t number_param(const std::string& value, const char* name) {
  // The limit of nine digits keeps the value at 999999999 or less, so std::stoul cannot overflow.
  if (value.empty() || value.size() > 9 ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw bad_request(std::string("Invalid value for ") + name, "invalid");
  }
  return static_cast<std::size_t>(std::stoul(value));
}

}  // namespace

Page page_of(const ApiRequest& request, std::size_t total, std::size_t default_size, std::size_t max_size) {
  std::size_t size = default_size;
  if (const auto max_results = request.param("maxResults")) {
    size = number_param(*max_results, "maxResults");
    // Zero means the default size.
    if (size == 0) size = default_size;
    size = std::min(size, max_size);
  }
  Page page;
  if (const auto token = request.param("pageToken"); token && !token->empty()) {
    page.begin = std::min(number_param(*token, "pageToken"), total);  // a stale token gives an empty page
  }
  page.end = std::min(total, page.begin + size);
  // With 250 items and a size of 100, the pages are 0-100 with token "100", 100-200 with token
  // "200", and 200-250 without a token.
  if (page.end < total) page.next_page_token = std::to_string(page.end);
  return page;
}

}  // namespace nova::google_fake

// A listener of the search helper: told on the main thread whenever its current search changes
// (none: the search mode ended), and when the server's answer to a search has come (also a
// failed one) or a search asks the server nothing (an empty text).
#pragma once

#include "Store/Queries/VLMSearchInfo.h"

class VLMSearchHelperEventProtocol {
 public:
  virtual ~VLMSearchHelperEventProtocol() = default;
  virtual void search_helper_did_change_search_info(const VLMSearchInfoRef& search_info) = 0;
  virtual void search_helper_did_finish_search(const VLMSearchInfoRef& /*search_info*/) {}
};

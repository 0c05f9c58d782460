// A listener of the search helper: told on the main thread whenever its current search changes
// (none: the search mode ended).
#pragma once

#include "Store/Queries/VLMSearchInfo.h"

class VLMSearchHelperEventProtocol {
 public:
  virtual ~VLMSearchHelperEventProtocol() = default;
  virtual void search_helper_did_change_search_info(const VLMSearchInfoRef& search_info) = 0;
};

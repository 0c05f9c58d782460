// A listener of the search box: told, on the main thread and in the order the listeners were
// added, when a search mode begins, when it ends and when the current search changes (none:
// no search). The message list and the viewer listen.
#pragma once

#include "Store/Queries/VLMSearchInfo.h"

class VLMSearchFieldViewControllerProtocol {
 public:
  virtual ~VLMSearchFieldViewControllerProtocol() = default;
  virtual void search_field_did_start_search() = 0;
  virtual void search_field_did_end_search() = 0;
  virtual void search_field_did_change_search_info(const VLMSearchInfoRef& search_info) = 0;
};

// The current search of one search box. Each changed text becomes the next search: the results
// of the one it replaces are cleaned, its index is the previous one + 1, the listeners are told,
// and a non-empty text is searched on the server; the listeners hear when its answer has come
// (at once for an empty text, which asks the server nothing). The search box begins a search mode with a
// fresh search of index 1 and ends it with none (setting current_search_info itself and then
// calling notify_search_info_changed), cleaning every search's data at both ends.
//
// Main thread only. Log lines: "missing current_search_info" (warning), "update_search_info ",
// "search_index  ", "search_string ", "start clean_search " (verbose), "search error ",
// "clean_search error " (error), "end clean_search deleted " (verbose).
#pragma once

#include "Core/Errors/VLMError.h"
#include "List/Search/VLMSearchHelperEventProtocol.h"
#include "List/Search/VLMSearchHelperServices.h"
#include "Platform/Dispatch/MulticastDelegate.h"
#include "Store/Queries/VLMSearchInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class VLMMacSearchHelper {
 public:
  explicit VLMMacSearchHelper(std::shared_ptr<VLMSearchHelperServices> services = VLMSearchHelperServices::make_default());

  // The current search; none outside a search mode.
  std::shared_ptr<VLMSearchInfo> current_search_info;
  nova::MulticastDelegate<VLMSearchHelperEventProtocol> search_multi_delegate;

  // A new search of the text (normalised; none counts as empty): index 1, threads, 50 a page,
  // in the folder selected now. Changes nothing else.
  std::shared_ptr<VLMSearchInfo> make_search_info(const std::optional<std::string>& text) const;
  // Makes the next current search from the text, unless it equals the current one once trimmed
  // (with the same suggestion flag). A suggestion search sends "subject:" + the trimmed text and
  // pages by 20.
  void update_search_info(const std::string& text, bool suggestion);
  // Cleans the results of one search, or of every search with `wipe_all`.
  void clean_search(std::int64_t search_index, bool wipe_all);
  // Tells every listener the current search.
  void notify_search_info_changed();
  // Tells every listener that this search has its answer (on the main queue).
  void notify_search_finished(const VLMSearchInfoRef& search_info);

  static void search_completed(const std::optional<VLMError>& error);
  static void clean_search_completed(std::optional<std::int64_t> count, const std::optional<VLMError>& error,
                                     std::int64_t search_index, bool wipe_all);

 private:
  std::shared_ptr<VLMSearchHelperServices> services_;
  // Lets a late answer find out whether the helper still exists.
  std::shared_ptr<VLMMacSearchHelper*> self_ = std::make_shared<VLMMacSearchHelper*>(this);
};

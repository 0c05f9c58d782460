// One search as the store's lists see it: the index its results carry in
// VLMThread.search_index and VLMSearchSuggestion.search_index, and whether it was started from
// a suggestion (its results then leave a suggestion per thread), the text a server search
// sends, whether the server search lists threads or messages, its page size and the folder it
// runs in. A published search info is not changed any more: share it as VLMSearchInfoRef.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct VLMSearchInfo {
  std::int64_t search_index = 0;
  bool suggestion = false;
  // The text typed, and the text of the suggestion chosen (sent instead when `suggestion`).
  std::optional<std::string> search_string;
  std::optional<std::string> suggestion_search_string;
  // A server search lists threads (users.threads.list) unless this is false (users.messages.list).
  bool list_thread = true;
  // The server search's page size.
  std::uint64_t max_result = 50;
  // The folder the search runs in (none: not set).
  VLMShadowRef<VLMFolder> folder;

  // The text the server search sends: the suggestion's text for a suggestion search, else the
  // text typed.
  const std::optional<std::string>& query_text() const { return suggestion ? suggestion_search_string : search_string; }
};

// A published search, shared between the search box, the refresh and the message list.
using VLMSearchInfoRef = std::shared_ptr<const VLMSearchInfo>;

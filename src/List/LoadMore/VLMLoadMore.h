// The message list's load more: on every scroll of the list it decides whether the user has come
// down to the last rows of a folder that holds more threads on the server than are stored, and
// then asks the refresh cycle for one load-more refresh of the selected folder (with the search
// the list shows). At most one runs at a time: while loading_more is set every scroll returns at
// once; the refresh's completion, failed or not, clears it. Main thread only.
//
// The message list owns one, keeps last_folder and last_search_info in step with what it shows,
// and calls load_more from its did_scroll. Make it with std::make_shared.
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "Core/Errors/VLMError.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Sync/Refresh/VLMRefreshRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVLTableView;
class VLMAccountManager;

namespace nova::data {
class Stack;
}

class VLMLoadMore : public std::enable_shared_from_this<VLMLoadMore> {
 public:
  using Completion = VLMRefreshCompletion;
  using Refresh = VLMRefreshRequest;
  // What it works with; an absent one is the process's own (the account manager, the refresh
  // cycle, the default data stack).
  struct Services {
    std::shared_ptr<VLMAccountManager> account_manager;
    Refresh refresh;
    std::shared_ptr<nova::data::Stack> stack;
  };

  // More than this many rows below the last visible one: too far from the end.
  static constexpr std::int64_t rows_from_end = 9;

  VLMLoadMore();
  explicit VLMLoadMore(Services services);

  // A load-more refresh runs.
  bool loading_more = false;
  // The vertical scroll position the previous call saw; -1.0 until the first scroll.
  double last_scroll_point = -1.0;
  // The folder and the search the list shows.
  VLMFolderRef last_folder;
  std::optional<VLMSearchInfo> last_search_info;

  // A scroll of the list's table to vertical position `y`.
  void load_more(OVLTableView& table, double y);
  // The same with the table's visible rows (overscan 0) and row count.
  void load_more(const std::vector<std::int64_t>& visible_rows, std::int64_t number_of_rows, double y);
  // The refresh's completion (its error ignored): asynchronously on the main queue, "end
  // load_more " + path logged and loading_more cleared.
  void load_more_done(const std::string& path);

 private:
  // What step 5 reads of last_folder: its path and whether the server holds threads that are
  // not stored; none when the folder is gone or cannot be read.
  struct FolderCounts {
    std::string path;
    bool more_on_server = false;
  };
  std::optional<FolderCounts> read_last_folder() const;

  Services services_;
};

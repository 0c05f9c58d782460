#include "List/LoadMore/VLMLoadMore.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Sync/Cycle/VLMAppCycleManager.h"
#include "Toolkit/Table/OVLTableView.h"

#include <algorithm>

VLMLoadMore::VLMLoadMore() = default;

VLMLoadMore::VLMLoadMore(Services services) : services_(std::move(services)) {}

void VLMLoadMore::load_more(OVLTableView& table, double y) {
  if (loading_more) return;
  load_more(table.visible_row_indexes(0), table.number_of_rows, y);
}

void VLMLoadMore::load_more(const std::vector<std::int64_t>& visible_rows, std::int64_t number_of_rows, double y) {
  if (loading_more) return;
  if (visible_rows.empty()) return;
  const std::int64_t last = *std::max_element(visible_rows.begin(), visible_rows.end());

  const double previous = last_scroll_point;
  last_scroll_point = y;
  if (previous > -1.0 && previous > y) return;

  if (number_of_rows - last > rows_from_end) return;

  if (!last_folder) return;
  const auto counts = read_last_folder();
  if (!counts || !counts->more_on_server) return;

  loading_more = true;
  const std::string path = counts->path;
  log_info("start load_more " + path);

  auto manager = services_.account_manager ? services_.account_manager : VLMAccountManager::shared();
  auto request = std::make_shared<const VLMMultipleRefreshInfo>(manager->my_selected_folder, std::nullopt,
                                                                VLMAccountRef{}, last_search_info, true, false);
  std::weak_ptr<VLMLoadMore> weak_self = weak_from_this();
  Completion done = [weak_self, path](std::optional<VLMError>) {
    if (auto self = weak_self.lock()) self->load_more_done(path);
  };
  if (services_.refresh) {
    services_.refresh(std::move(request), std::move(done));
  } else {
    VLMAppCycleManager::shared()->refresh(std::move(request), std::move(done));
  }
}

void VLMLoadMore::load_more_done(const std::string& path) {
  std::weak_ptr<VLMLoadMore> weak_self = weak_from_this();
  nova::DispatchQueue::main()->async([weak_self, path] {
    log_info("end load_more " + path);
    if (auto self = weak_self.lock()) self->loading_more = false;
  });
}

std::optional<VLMLoadMore::FolderCounts> VLMLoadMore::read_last_folder() const {
  auto stack = services_.stack ? services_.stack : nova::data::Stack::default_stack();
  if (!stack) return std::nullopt;
  try {
    return nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) -> std::optional<FolderCounts> {
      const VLMFolder folder = last_folder.in(t);
      if (!folder) return std::nullopt;
      FolderCounts counts;
      counts.path = folder.path().value_or("");
      counts.more_on_server = folder.gmailThreadsTotal() != static_cast<std::int64_t>(folder.threads_count());
      return counts;
    });
  } catch (const std::exception& error) {
    log_warn(std::string("load_more folder ") + error.what());
    return std::nullopt;
  }
}

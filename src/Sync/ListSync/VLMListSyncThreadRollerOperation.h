// The pager of the thread-list sync: one VLMListSyncThreadBunchOperation per page, the pages'
// threads counted from their threads.list answers. Paging stops once max_results threads have
// been counted when loading more or when there is nothing to compare the dates with; an
// ordinary refresh goes on while the oldest representative of the last page
// (last_seen_date, recorded by the page comparison) is later than the folder's newest stored
// message date minus one calendar day in the local time zone.
#pragma once

#include "Store/Shadows/VLMFolderShadow.h"
#include "Sync/ListSync/VLMListSyncThreadRollerOperationProtocol.h"
#include "Sync/Roller/VLMThreadListRollerOperation.h"

#include <memory>
#include <mutex>
#include <optional>

class VLMListSyncThreadRollerOperation : public VLMThreadListRollerOperation, public VLMListSyncThreadRollerOperationProtocol {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  bool load_more = false;
  bool resync = false;

  std::optional<nova::data::Date> last_seen_date() const;
  void set_last_seen_date(nova::data::Date date) override;
  std::optional<std::size_t> folder_rows() const override;
  void set_folder_rows(std::size_t rows) override;

  VLMOperationPtr make_operation(const std::optional<std::string>& page_token) override;
  bool should_stop() override;

  // The date one calendar day before `date` in the local time zone.
  static nova::data::Date one_day_before(nova::data::Date date);

 private:
  mutable std::mutex mutex_;
  std::optional<nova::data::Date> last_seen_date_;
  std::optional<std::size_t> folder_rows_;
};

/*
 * Builds the page operations and decides after a page whether another is needed. Each page
 * receives the roller's settings and a pointer back to it, through which the comparison reports
 * the oldest date seen; should_stop then weighs that date against the folder's newest stored one.
 * The reported values are guarded by one mutex.
 */
#include "Sync/ListSync/VLMListSyncThreadRollerOperation.h"

#include "Sync/Gmail/VLMGmailResources.h"
#include "Sync/ListSync/VLMListSyncThreadBunchOperation.h"

#include <glib.h>

#include <chrono>

std::optional<nova::data::Date> VLMListSyncThreadRollerOperation::last_seen_date() const {
  std::lock_guard lock(mutex_);
  return last_seen_date_;
}

void VLMListSyncThreadRollerOperation::set_last_seen_date(nova::data::Date date) {
  std::lock_guard lock(mutex_);
  last_seen_date_ = date;
}

std::optional<std::size_t> VLMListSyncThreadRollerOperation::folder_rows() const {
  std::lock_guard lock(mutex_);
  return folder_rows_;
}

void VLMListSyncThreadRollerOperation::set_folder_rows(std::size_t rows) {
  std::lock_guard lock(mutex_);
  folder_rows_ = rows;
}

VLMOperationPtr VLMListSyncThreadRollerOperation::make_operation(const std::optional<std::string>& page_token) {
  auto page = std::make_shared<VLMListSyncThreadBunchOperation>();
  page->folder_shadow = folder_shadow;
  page->load_more = load_more;
  page->resync = resync;
  page->round = round;
  page->max_gmail_fetch_results = max_gmail_fetch_results;
  page->page_token = page_token;
  // The cast goes from the operation to the protocol interface, a separate base class of this
  // roller.
  page->sync_roller_delegatex =
      std::dynamic_pointer_cast<VLMListSyncThreadRollerOperationProtocol>(shared_operation());
  return page;
}

bool VLMListSyncThreadRollerOperation::should_stop() {
  // The count is a minimum. With max_results 200 and a newest stored message of 10 March 12:00, a
  // page ending at 9 March 15:00 asks for another one, and a page ending at 9 March 12:00 or
  // earlier stops.
  if (progressive_counter < max_results) return false;
  const std::optional<nova::data::Date> seen = last_seen_date();
  if (load_more || !seen || !folder_shadow || !folder_shadow->max_message_date) return true;
  return *seen <= one_day_before(*folder_shadow->max_message_date);
}

nova::data::Date VLMListSyncThreadRollerOperation::one_day_before(nova::data::Date date) {
  using namespace std::chrono;
  const auto since_epoch = date.time_since_epoch();
  auto seconds = duration_cast<std::chrono::seconds>(since_epoch);
  // duration_cast truncates toward zero: -1.5 s becomes -1 s, which is later, so it is lowered to
  // -2 s and the fraction is +0.5 s.
  if (seconds > since_epoch) seconds -= std::chrono::seconds(1);  // floor for dates before 1970
  const auto fraction = since_epoch - seconds;
  GDateTime* local = g_date_time_new_from_unix_local(seconds.count());
  // A calendar day keeps the local clock time, so across a daylight saving change it is not 24
  // hours long.
  GDateTime* before = local ? g_date_time_add_days(local, -1) : nullptr;
  // When GLib cannot represent the date, a plain 86400 seconds are taken off instead.
  const gint64 unix_before = before ? g_date_time_to_unix(before) : seconds.count() - 86400;
  if (before) g_date_time_unref(before);
  if (local) g_date_time_unref(local);
  return nova::data::Date(std::chrono::seconds(unix_before) + fraction);
}

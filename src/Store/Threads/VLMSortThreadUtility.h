// The sort index of the message list: one VLMThreadSort row per (thread, folder) that a live
// message of the thread is in, plus one All Mail row per thread. Each row names the newest live
// message of the thread in its folder and copies its dates, so a folder's list is one fetch of
// its rows ordered by date. Runs only inside the caller's store transaction.
#pragma once

#include "Store/Entities/VLMEntities.h"

#include <cstdint>
#include <optional>
#include <string_view>

class VLMSortThreadUtility {
 public:
  VLMSortThreadUtility() = delete;

  // Rebuilds the thread's rows from its live messages. A folder row only moves forward in time
  // (its newest message) and backward (its oldest message); the All Mail row is rewritten.
  static void sort_thread(const VLMThread& thread, nova::data::Transaction& transaction);
  static void sort_all_mail(const VLMThread& thread, nova::data::Transaction& transaction);
  // Sets trigger_date = now on every row of the thread, so the lists redraw it.
  static void touch_sort_rows(const VLMThread& thread);
  // The local calendar day of the date as the number yyyyMMdd; 0 for no date.
  static std::int32_t day_number(const std::optional<nova::data::Date>& date);

  // Hides the thread's folder rows (action_removed = 1) from folders that a pending action takes
  // it out of; the All Mail row is never hidden.
  static void apply_pending_actions(const VLMThread& thread);
  // The local effect of mark as read / unread / star / unstar on the thread's live messages.
  static void apply_flag_action(const VLMThread& thread, std::string_view action_type,
                                nova::data::Transaction& transaction);
  // Whether the action still hides rows: to run, not done or canceled, retryable, fewer than 5
  // attempts, and with folders to remove.
  static bool is_pending_action(const VLMAction& action);
};

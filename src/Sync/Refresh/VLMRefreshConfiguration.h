// The seven refresh limits every per-folder request carries, process-wide. They start with
// their built-in values; the launch's service settings set the values in force before the first
// refresh (use_service_settings). The page sizes of a refresh are fixed in its steps, not here.
#pragma once

#include <atomic>
#include <cstdint>

class VLMRefreshConfiguration {
 public:
  static inline std::atomic<std::uint64_t> max_history_result{1000};
  static inline std::atomic<std::uint64_t> max_history_gmail_fetch_results{20};
  static inline std::atomic<std::uint64_t> max_history_id_span_for_reset{100};
  static inline std::atomic<std::uint64_t> max_list_result{20};
  static inline std::atomic<std::uint64_t> max_list_gmail_fetch_results{20};
  static inline std::atomic<std::uint64_t> max_sync_result{100};
  static inline std::atomic<std::uint64_t> max_sync_gmail_fetch_results{100};

  // The values of the launch: 1000, 100, 5, 20, 20, 200, 200.
  static void use_service_settings();
};

/*
 * Logs the two kinds of failure of a batch: parts that failed in the batch itself, and parts that
 * were answered but could not be read.
 */
#include "Sync/Gmail/VLMGmailBatchLog.h"

#include "Accounts/Google/VLMGmailUtility.h"
#include "Core/Logging/VLMLog.h"

void vlm_log_batch_failures(const nova::google::BatchResult& batch,
                            const std::vector<std::pair<std::string, nova::google::GoogleError>>& unreadable,
                            const std::string& warning) {
  const auto failures = VLMGmailUtility::collect_all_batch_errors({batch}, 0, true);
  for (const auto& [id, error] : unreadable) log_error("collect_batch_errors batch error " + id + " " + error.message);
  // Either kind alone triggers the warning, which is written once however many parts failed.
  if (!failures.empty() || !unreadable.empty()) log_warn(warning);
}

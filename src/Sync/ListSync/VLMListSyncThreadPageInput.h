// What both comparisons of the thread-list sync start from, inside their transaction: the
// folder (data_error.missing_folder without a snapshot or when it is gone), its account
// (data_error.missing_account), and the threads: the given ones, else the previous operation's
// threads.get batch, whose failures are logged ("collect_batch_errors batch error …" each, then
// `warning` once) and whose failed thread ids are kept.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct VLMListSyncThreadPageInput {
  VLMAccount account;
  VLMFolder folder;
  std::vector<VLMGmailThread> threads;
  std::set<std::string> failed_thread_ids;

  static VLMListSyncThreadPageInput read(const std::shared_ptr<VLMFolderShadow>& folder_shadow,
                                         const std::optional<std::vector<VLMGmailThread>>& gmail_threads,
                                         const VLMBaseOperation& operation, const std::string& warning,
                                         nova::data::Transaction& transaction);
};

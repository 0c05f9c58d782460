// The answer of a batch of users.threads.get, read: the threads of the successful parts (in no
// particular order) and, by the thread id each failed part asked for, the parts that failed or
// could not be read. The batch's failures are kept for the readers of batch failures; its
// answers, once read, are not.
#pragma once

#include "Platform/Google/GoogleTypes.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

struct VLMGmailThreadBatch {
  nova::google::BatchResult batch;  // its failures only
  std::vector<VLMGmailThread> threads;
  // Successes whose body could not be read, by thread id.
  std::vector<std::pair<std::string, nova::google::GoogleError>> unreadable;
  // Every thread id whose part brought no thread.
  std::set<std::string> failed_thread_ids;

  // `ids` are the thread ids in request order (the batch's parts "item-1", "item-2", …).
  static VLMGmailThreadBatch read(nova::google::BatchResult batch, const std::vector<std::string>& ids);
};

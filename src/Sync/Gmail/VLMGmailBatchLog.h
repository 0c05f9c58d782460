// The log lines of a batch read by the sync: each failed part at error level ("collect_batch_errors
// batch error " with its description, a part whose answer could not be read as well), then, when
// any part failed, the caller's warning once.
#pragma once

#include "Platform/Google/GoogleTypes.h"

#include <string>
#include <utility>
#include <vector>

void vlm_log_batch_failures(const nova::google::BatchResult& batch,
                            const std::vector<std::pair<std::string, nova::google::GoogleError>>& unreadable,
                            const std::string& warning);

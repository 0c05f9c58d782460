#include "Sync/ListSync/VLMGmailThreadBatch.h"

#include "Sync/Gmail/VLMGmailJson.h"

#include <charconv>

namespace {

// The thread id a part asked for, from its request identifier "item-N"; the identifier itself
// when it is not of that form.
std::string thread_id_of(const std::string& part, const std::vector<std::string>& ids) {
  constexpr std::string_view prefix = "item-";
  if (part.rfind(prefix, 0) == 0) {
    std::size_t n = 0;
    const char* first = part.data() + prefix.size();
    const char* last = part.data() + part.size();
    const auto [end, error] = std::from_chars(first, last, n);
    if (error == std::errc() && end == last && n >= 1 && n <= ids.size()) return ids[n - 1];
  }
  return part;
}

}  // namespace

VLMGmailThreadBatch VLMGmailThreadBatch::read(nova::google::BatchResult batch, const std::vector<std::string>& ids) {
  VLMGmailThreadBatch out;
  auto read = vlm_gmail_json::threads_of_batch(batch);
  out.threads.reserve(read.values.size());
  for (auto& [part, thread] : read.values) out.threads.push_back(std::move(thread));
  for (auto& [part, error] : read.unreadable) {
    std::string id = thread_id_of(part, ids);
    out.failed_thread_ids.insert(id);
    out.unreadable.emplace_back(std::move(id), std::move(error));
  }
  for (const auto& [part, error] : batch.failures) out.failed_thread_ids.insert(thread_id_of(part, ids));
  // Only the failures are read again, by the page's readers of batch failures; the answers are
  // in `threads` now and would otherwise stay, whole, for as long as the refresh keeps this value.
  out.batch.failures = std::move(batch.failures);
  return out;
}

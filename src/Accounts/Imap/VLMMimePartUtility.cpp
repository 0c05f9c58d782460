#include "Accounts/Imap/VLMMimePartUtility.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Mail/MimeLimits.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::vector<nova::mail::MimePart> VLMMimePartUtility::collect_parts(const nova::mail::MimePart& part,
                                                                    const std::optional<std::string>& mime_type) {
  std::vector<nova::mail::MimePart> leaves;
  if (!part.is_multipart()) return leaves;
  const std::string filter = mime_type ? lower(*mime_type) : std::string();

  // Depth first with an explicit stack, so a message nested absurdly deep cannot exhaust the
  // thread's stack. Each level holds a container's sub-parts and the next one to visit.
  // A message of very many parts is walked only up to the part limit, `part` itself included.
  const size_t max_parts = nova::mail::MimeLimits::shared().max_parts;
  size_t visited = 1;
  std::vector<std::pair<std::vector<nova::mail::MimePart>, size_t>> levels;
  levels.emplace_back(part.sub_parts(), 0);
  while (!levels.empty()) {
    auto& [parts, next] = levels.back();
    if (next == parts.size()) {
      levels.pop_back();
      continue;
    }
    if (visited == max_parts) {
      log_warn("MIME walk stopped after " + std::to_string(visited) + " parts");
      break;
    }
    ++visited;
    nova::mail::MimePart current = parts[next++];
    if (current.is_multipart()) {
      levels.emplace_back(current.sub_parts(), 0);  // invalidates `parts`; not used after this
    } else if (filter.empty()) {
      leaves.push_back(std::move(current));
    } else if (auto type = current.mime_type(); type && lower(*type) == filter) {
      leaves.push_back(std::move(current));
    }
  }
  return leaves;
}

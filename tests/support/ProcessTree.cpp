/*
 * Reads /proc afresh on each call to find the processes below a given one, their names, their
 * state and their memory. The search for web processes filters the descendants by name. Processes
 * may end between two reads, so a file that can't be read counts as a process that is gone, not as
 * an error.
 */
#include "support/ProcessTree.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace nova::test {

namespace {

// The parent of a process, from /proc/<pid>/stat (after the name, which may hold anything, in
// parentheses); none when the process is gone.
std::optional<pid_t> parent_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The last parenthesis ends the name, even for a name like "a) b"; the state and the parent's
  // pid follow it.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(close + 1));
  std::string state;
  pid_t parent = 0;
  if (!(rest >> state >> parent)) return std::nullopt;
  return parent;
}

}  // namespace

std::set<pid_t> descendants_of(pid_t root) {
  // One pass over /proc maps each parent to its children; the walk below then needs no more reads.
  std::multimap<pid_t, pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
    if (auto parent = parent_of(pid)) children.emplace(*parent, pid);
  }
  std::set<pid_t> found;
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t at = pending.back();
    pending.pop_back();
    const auto [begin, end] = children.equal_range(at);
    for (auto it = begin; it != end; ++it) {
      // Only a pid not found before is queued, so the walk ends even if pids were reused during
      // the pass and the links form a loop.
      if (found.insert(it->second).second) pending.push_back(it->second);
    }
  }
  return found;
}

std::string process_name(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

std::set<pid_t> web_processes_of(pid_t root) {
  std::set<pid_t> found;
  for (pid_t pid : descendants_of(root ? root : getpid())) {
    // The full name, WebKitWebProcess, is one character longer than the kernel keeps, so only a
    // prefix can match.
    if (process_name(pid).starts_with("WebKitWebProc")) found.insert(pid);
  }
  return found;
}

bool process_alive(pid_t pid) {
  // A zombie is gone for this purpose: it holds nothing any more.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  const auto close = line.rfind(')');
  // In "42 (cat) S 1" the state is two places after the parenthesis.
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

std::optional<long> memory_kb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  // The colon keeps "Pss" from matching a longer field such as "Pss_Anon".
  const std::string key = field + ":";
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
  }
  return std::nullopt;
}

}  // namespace nova::test

// The processes below a process, read from /proc: WebKit's web processes of a program (also
// behind its sandbox's launcher) and what each process holds in memory.
#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>

namespace nova::test {

// Every process below `root` (children, their children, ...), not `root` itself.
std::set<pid_t> descendants_of(pid_t root);
// The process's name as the kernel keeps it (at most 15 characters); empty when it is gone.
std::string process_name(pid_t pid);
// WebKit's web processes below `root` (this process by default).
std::set<pid_t> web_processes_of(pid_t root = 0);
bool process_alive(pid_t pid);

// A field of /proc/<pid>/smaps_rollup in kB ("Rss", "Pss"); none when the process is gone.
std::optional<long> memory_kb(pid_t pid, const std::string& field);

}  // namespace nova::test

// Small process helpers for the IMAP fixtures: run a tool to its end, start a server that dies
// with the test, stop it by its pid.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nova::test {

// Runs `args` (args[0] an absolute path) with its output appended to `log`; throws
// std::runtime_error when it cannot start or does not exit with 0.
void run_tool(const std::vector<std::string>& args, const std::filesystem::path& log);

// Starts `args` in the background with its output appended to `log`. The child gets SIGTERM if
// the test process dies first.
pid_t start_process(const std::vector<std::string>& args, const std::filesystem::path& log);

// True while the process runs (reaps it when it has ended).
bool process_running(pid_t pid);

// SIGTERM, then SIGKILL when it has not ended after a few seconds; reaps it.
void stop_process(pid_t pid);

// True when a TCP connection to 127.0.0.1:port is accepted.
bool accepts_connections(int port);

}  // namespace nova::test

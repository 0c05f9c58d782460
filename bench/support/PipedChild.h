// A program started with its standard output in a pipe, for benchmarks that read what it prints.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace nova::bench {

// Starts `args` (the program's path first); the child's pid, and in `read_end` the pipe's end to
// read its output from. The child only calls async-signal-safe functions between fork and exec:
// its arguments are made here.
inline pid_t spawn_with_piped_output(const std::vector<std::string>& args, int& read_end) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  read_end = fds[0];
  return pid;
}

}  // namespace nova::bench

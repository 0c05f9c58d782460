/*
 * Starts this test binary again through posix_spawn with its standard output on a pipe, and tears
 * that child down with SIGKILL. If the pipe or the spawn fails, the constructor leaves both
 * members at -1, so callers check started() before they read output().
 */
#include "support/SelfChild.h"

#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nova::test {

SelfChild::SelfChild(const std::string& test, const std::vector<std::string>& environment) {
  int out[2];
  if (::pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // The caller's entries go ahead of the inherited ones because getenv returns the first match, so
  // they win over a variable of the same name.
  std::vector<std::string> env_texts = environment;
  for (char** e = environ; *e; ++e) env_texts.emplace_back(*e);
  std::vector<char*> env;
  for (auto& text : env_texts) env.push_back(text.data());
  env.push_back(nullptr);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=" + test;
  std::vector<char*> argv{const_cast<char*>(self.c_str()), filter.data(), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return;
  }
  pid_ = child;
  out_ = out[0];
}

SelfChild::~SelfChild() { kill(); }

void SelfChild::kill() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Resetting the members makes a second call, such as the destructor's, do nothing.
    pid_ = -1;
  }
  if (out_ >= 0) {
    ::close(out_);
    out_ = -1;
  }
}

}  // namespace nova::test

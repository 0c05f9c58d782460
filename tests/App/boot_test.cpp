/*
 * Launches the real executable with --check-environment inside a scratch home and judges it by its
 * exit status, its printed text and the files it leaves. Each test sets up the private home before
 * calling run_nova, because the child process inherits its environment at launch. Launches within
 * one test share that home, which is how the second can show what survived the first.
 */
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The status is the raw value from pclose, to be decoded with the wait macros; 0 is a normal exit
// with code 0. It stays -1 when the pipe can't be opened.
struct NovaRun {
  int status;
  std::string output;
};

NovaRun run_nova() {
  NovaRun run{-1, {}};
  // Standard error is merged into the pipe, so messages written there also end up in the output.
  FILE* pipe = popen((nova::test::nova_executable().string() + " --check-environment 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  run.status = pclose(pipe);
  return run;
}

}  // namespace

TEST(Boot, TwoLaunchesNumberTheirLinesAndBuildTheTree) {
  nova::test::ScratchFolder scratch;
  nova::test::ScopedEnvironment env;
  nova::test::use_private_home(env, scratch.path());

  NovaRun first = run_nova();
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_THAT(first.output, HasSubstr("environment step done (run 1)"));
  fs::path app = scratch / "home/.local/share/NovaOSX7";
  // Planted between the launches: the second one must keep what is in Database and clear what is
  // in tmp.
  nova::test::write_file(app / "Database/keep", "x");
  nova::test::write_file(app / "tmp/drop", "x");

  NovaRun second = run_nova();
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_THAT(second.output, HasSubstr("environment step done (run 2)"));
  EXPECT_TRUE(fs::exists(app / "Database/keep"));
  EXPECT_FALSE(fs::exists(app / "tmp/drop"));

  std::string logs;
  fs::path folder = scratch / "home/.local/state";
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // rfind with position 0 can match only at the start, so this is a prefix test on the file
    // name.
    if (entry.path().filename().string().rfind("nova", 0) == 0) logs += nova::test::read_file(entry.path());
  }
  size_t one = logs.find("[1] ");
  size_t two = logs.find("[2] ");
  // Checked before the comparison because npos is the largest value: a missing second mark would
  // otherwise pass as being later.
  ASSERT_NE(one, std::string::npos) << logs;
  ASSERT_NE(two, std::string::npos) << logs;
  EXPECT_LT(one, two);
  EXPECT_THAT(logs, HasSubstr("[1] path " + app.string()));
}

TEST(Boot, UnusableApplicationFolderStopsWithTheConfigurationError) {
  nova::test::ScratchFolder scratch;
  nova::test::ScopedEnvironment env;
  nova::test::use_private_home(env, scratch.path());
  // A plain file sits where the folder belongs, so the folder can't be created there.
  nova::test::write_file(scratch / "home/.local/share/NovaOSX7", "not a folder");
  NovaRun run = run_nova();
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_EQ(WEXITSTATUS(run.status), 1);
  EXPECT_THAT(run.output, HasSubstr("Fatal error"));
  EXPECT_THAT(run.output, Not(HasSubstr("environment step done")));
  std::string logs;
  for (const auto& entry : fs::recursive_directory_iterator(scratch / "home/.local/state")) {
    if (entry.path().filename().string().rfind("nova", 0) == 0) logs += nova::test::read_file(entry.path());
  }
  // The configuration's own error, then a full stop.
  const size_t line = logs.find("Failed VLMConfig: ");
  ASSERT_NE(line, std::string::npos) << logs;
  // Without a newline the length becomes huge, and substr then stops at the end of the text.
  const std::string rest = logs.substr(line, logs.find('\n', line) - line);
  // Longer than the bare prefix and full stop means there is some error text between them.
  EXPECT_GT(rest.size(), std::string("Failed VLMConfig: .").size()) << rest;
  EXPECT_EQ(rest.back(), '.') << rest;
}

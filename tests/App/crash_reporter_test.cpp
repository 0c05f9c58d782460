// The crash reporter: a process ending on a fatal signal leaves its report in the folder and
// still ends by that signal.
#include "App/Delegate/VLMCrashReporter.h"
#include "support/TestFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ::testing::HasSubstr;

TEST(CrashReporter, FatalSignalWritesTheReportAndEndsTheProcess) {
  nova::test::ScratchFolder scratch;
  for (int signal_number : {SIGSEGV, SIGABRT}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      VLMCrashReporter::start(scratch.path());
      raise(signal_number);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal_number;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    const auto report = scratch.path() / ("crash-" + std::to_string(child) + ".txt");
    ASSERT_TRUE(std::filesystem::exists(report)) << report;
    const std::string text = nova::test::read_file(report);
    EXPECT_THAT(text, HasSubstr("Nova ended on signal " + std::to_string(signal_number)));
    EXPECT_THAT(text, HasSubstr("stack:"));
  }
}

}  // namespace

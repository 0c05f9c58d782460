// Nova ended by a signal while the sign-in window waits, or at the end of the headless demo
// (signed in, synchronised, a message sent from a composer): it takes the quit path (no question
// is asked of anyone), joins its worker threads, closes its store with the store's log
// checkpointed into the file, and exits 0; the rolling log file holds the run's lines.
#include "NovaChild.h"
#include "support/FakeProcess.h"
#include "support/GoogleClient.h"
#include "support/TestPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>

using ::testing::HasSubstr;
using nova::test::NovaChild;
using nova::test::session_logs;

namespace {

// What the ended Nova left of the store's write-ahead log: its size, 0 when it is gone.
std::uintmax_t store_log_left() {
  std::filesystem::path log = nova::test::session_store_file();
  log += "-wal";
  return std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0;
}

// The lines of a clean end: every worker joined, then the store's file closed.
void expect_clean_end(const std::string& log) {
  EXPECT_THAT(log, HasSubstr("quit: store closed"));
  EXPECT_THAT(log, HasSubstr("quit: worker threads joined"));
  EXPECT_THAT(log, HasSubstr("quit: store file closed"));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("still busy")));
  EXPECT_TRUE(std::filesystem::exists(nova::test::session_store_file()));
  EXPECT_EQ(store_log_left(), 0u) << "the store's log was not checkpointed into its file";
}

class NovaQuit : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // No consent answer: the sign-in page waits for someone at the screen.
    nova::test::use_loopback_services(fake);
  }

  nova::test::FakeProcess fake{nova::test::fixture("google-fake-mailbox"), {}, "127.0.0.2"};
};

TEST_P(NovaQuit, ASignalWhileTheSignInWaitsEndsWithStatusZeroAndTheLogLinesInTheFile) {
  NovaChild nova({});
  ASSERT_TRUE(nova.wait_for("sign-in window shown")) << nova.output();
  nova.send_signal(GetParam());
  EXPECT_EQ(nova.wait_exit(), 0) << nova.output();

  const std::string log = session_logs("nova");
  // Info lines, which the logger keeps in memory for a while, reached the file too.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[\d+\] Successfully added sqlite store)"))) << log;
  EXPECT_THAT(log, HasSubstr("quit: signal " + std::string(GetParam() == SIGTERM ? "SIGTERM" : "SIGINT")));
  expect_clean_end(log);
}

INSTANTIATE_TEST_SUITE_P(Signals, NovaQuit, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

TEST(NovaDemoQuit, TheEndOfABusyRunJoinsTheWorkersAndLeavesTheStoreInItsFileAlone) {
  nova::test::FakeProcess fake{nova::test::fixture("google-fake-mailbox"), {}, "127.0.0.2"};
  nova::test::GoogleClient client{fake.host(), fake.port()};
  client.control("PUT", "/_fake/consent", {{"approve_as", "alice@example.org"}});
  const std::string picture = (std::filesystem::temp_directory_path() / "nova-demo-quit.png").string();
  nova::test::use_loopback_services(fake);
  NovaChild nova({"--headless-demo", "--screenshot", picture});
  EXPECT_EQ(nova.wait_exit(), 0) << nova.output();
  EXPECT_THAT(nova.output(), HasSubstr("start-up done: selected alice@example.org INBOX"));
  expect_clean_end(session_logs("nova"));
}

}  // namespace

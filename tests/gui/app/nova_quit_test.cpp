// Nova ended by a signal while the sign-in window waits: it takes the quit path (no question is
// asked of anyone), closes its store and exits 0, and the rolling log file holds the run's lines.
#include "NovaChild.h"
#include "support/FakeProcess.h"
#include "support/GoogleClient.h"
#include "support/TestPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <regex>

using ::testing::HasSubstr;
using nova::test::NovaChild;
using nova::test::session_logs;

namespace {

class NovaQuit : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // No consent answer: the sign-in page waits for someone at the screen.
    setenv("NOVA_GOOGLE_BASE_URL", fake.base_url().c_str(), 1);
    setenv("NOVA_OAUTH_CLIENT_ID", "nova-test.apps.googleusercontent.com", 1);
    setenv("NOVA_OAUTH_CLIENT_SECRET", "nova-test-secret", 1);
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
  EXPECT_THAT(log, HasSubstr("quit: store closed"));
}

INSTANTIATE_TEST_SUITE_P(Signals, NovaQuit, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

}  // namespace

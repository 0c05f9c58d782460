/*
 * Checks which addresses the fake server agrees to listen on and how it ends when it cannot start.
 * Runs that should fail go through run_to_exit, which yields the exit code and output; the run
 * that should succeed is queried through a client.
 */
#include "support/FakeTest.h"

using namespace nova::test;

namespace {

struct RefusedHost {
  const char* host;
};

class RefusedHostTest : public ::testing::TestWithParam<RefusedHost> {};

TEST_P(RefusedHostTest, RefusesToServeOutsideLoopback) {
  // Port 0 lets the system choose a free port, so a run cannot fail on a port already in use.
  const auto exit = FakeProcess::run_to_exit({"--host", GetParam().host, "--port", "0"});
  EXPECT_EQ(exit.code, 2) << exit.output;
  EXPECT_NE(exit.output.find("loopback"), std::string::npos) << exit.output;
  EXPECT_EQ(exit.output.find("listening on"), std::string::npos) << exit.output;
}

INSTANTIATE_TEST_SUITE_P(Hosts, RefusedHostTest,
                         ::testing::Values(RefusedHost{"0.0.0.0"}, RefusedHost{"192.168.1.10"}, RefusedHost{"::1"},
                                           RefusedHost{"localhost"}, RefusedHost{"128.0.0.1"}));

TEST(GoogleFakeProcess, ServesOnAnotherLoopbackAddress) {
  FakeProcess fake(fixture("google-fake-mailbox"), {}, "127.0.0.2");
  GoogleClient client(fake.host(), fake.port());
  const auto accounts = client.control("GET", "/_fake/accounts");
  ASSERT_EQ(accounts["accounts"].size(), 2u);
  EXPECT_EQ(accounts["accounts"][0]["email"], alice_mail);
}

TEST(GoogleFakeProcess, ABrokenSeedStopsTheStartWithTheReason) {
  const auto exit = FakeProcess::run_to_exit({"--port", "0", "--seed", fixture("no-such-seed").string()});
  // A bad seed exits with 1, a refused host with 2, so callers can tell them apart.
  EXPECT_EQ(exit.code, 1);
  EXPECT_NE(exit.output.find("manifest.json"), std::string::npos) << exit.output;
}

}  // namespace

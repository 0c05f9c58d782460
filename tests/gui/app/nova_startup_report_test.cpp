// Nova's start-up report on a store of many messages, as the start-up benchmark runs it: each
// run ends the way a quit does (the store closed) with status 0 and leaves no crash report,
// although the sender pictures of the first screen are still being stored on worker threads when
// the report is done.
#include "NovaChild.h"
#include "Platform/System/SecretKeyProvider.h"
#include "Store/Setup/VLMStoreStack.h"
#include "support/FakeProcess.h"
#include "support/MessageFixture.h"
#include "support/TestPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using nova::test::NovaChild;
using nova::test::session_logs;

namespace {

constexpr int store_messages = 20'000;
constexpr int store_batch = 500;

fs::path data_home() {
  const char* data = std::getenv("XDG_DATA_HOME");
  return data ? fs::path(data) : fs::path(std::getenv("HOME")) / ".local/share";
}

// The store nova opens, its key in the session's Secret Service as nova keeps it.
void write_big_store() {
  const fs::path file = data_home() / "NovaOSX7/Database/NovaOSX.sqlite";
  fs::create_directories(file.parent_path());
  auto stack = vlm_open_store_stack(file, std::make_shared<nova::secrets::SecretKeyProvider>());
  nova::test::Store store = nova::test::make_fixture_account(stack);
  for (int first = 0; first < store_messages; first += store_batch) {
    nova::test::insert_with_engine(store, first, store_batch);
  }
}

TEST(NovaStartupReport, EachRunOnABigStoreClosesTheStoreAndEndsWithStatusZero) {
  // Whatever the start-up asks of Google, and the sender pictures it asks of Gravatar, go to the
  // loopback service.
  nova::test::FakeProcess fake(nova::test::fixture("google-fake-mailbox"), {}, "127.0.0.2");
  nova::test::use_loopback_services(fake);
  write_big_store();
  for (int run = 1; run <= 3; ++run) {
    NovaChild nova({"--startup-report"});
    EXPECT_EQ(nova.wait_exit(), 0) << "run " << run << ":\n" << nova.output() << session_logs("crash");
    EXPECT_THAT(nova.output(), HasSubstr("startup-report peak-rss ")) << "run " << run;
  }
  EXPECT_EQ(session_logs("crash"), "");
  const std::string log = session_logs("nova");
  EXPECT_THAT(log, HasSubstr("quit: start-up reported"));
  EXPECT_THAT(log, HasSubstr("quit: store closed"));
}

}  // namespace

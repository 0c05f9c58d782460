// Nova's main window as the launch builds it: the toolbar and the panes, the sign-in over it on
// a fresh profile, the launch's lines in the log and the events log, one Nova per session, the
// store's error shown once over the window when the store cannot be opened, and the end of the
// process when the data root cannot be used.
#include "BuildSettings.h"
#include "NovaChild.h"
#include "support/FakeProcess.h"
#include "support/GoogleClient.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using nova::test::NovaChild;

namespace {

using nova::test::session_logs;

class NovaMainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    client.control("PUT", "/_fake/consent", {{"approve_as", account}});
    nova::test::use_loopback_services(fake);
    fs::create_directories(nova::test::artifacts_dir());
  }

  const std::string account = "alice@example.org";
  nova::test::FakeProcess fake{nova::test::fixture("google-fake-mailbox"), {}, "127.0.0.2"};
  nova::test::GoogleClient client{fake.host(), fake.port()};
  const size_t toolbar_items = nova::build::release_build ? 7 : 10;
};

TEST_F(NovaMainWindow, ShowsToolbarAndPanesWithTheSignInOverItAndLogsTheLaunch) {
  const fs::path picture = nova::test::artifacts_dir() / "nova-main-window.png";
  fs::remove(picture);
  NovaChild nova({"--headless-demo", "--screenshot", picture.string()});
  EXPECT_EQ(nova.wait_exit(), 0) << nova.output() << session_logs("crash");
  const std::string& out = nova.output();
  EXPECT_THAT(out, HasSubstr("main window shown: " + std::to_string(toolbar_items) + " toolbar items"));
  EXPECT_THAT(out, HasSubstr("main window 1280 wide: panes 216 380 682"));
  EXPECT_THAT(out, HasSubstr("sign-in window shown"));
  EXPECT_THAT(out, HasSubstr("start-up done: selected " + account + " INBOX"));
  EXPECT_THAT(out, HasSubstr("alerts shown: 0"));
  EXPECT_TRUE(fs::exists(picture));

  const std::string log = session_logs("nova");
  EXPECT_THAT(log, HasSubstr("VLMBoot_data NovaOSX"));
  EXPECT_THAT(log, HasSubstr("Successfully added sqlite store"));
  EXPECT_THAT(log, HasSubstr("app_post_load_interface"));
  EXPECT_THAT(log, Not(HasSubstr("Nil my_main_controller")));
  const std::string events = session_logs("events");
  EXPECT_THAT(events, HasSubstr("\"name\":\"Launch\""));
  EXPECT_THAT(events, HasSubstr("] accounts_1\""));
  EXPECT_THAT(events, Not(HasSubstr("] Launch")));
}

TEST_F(NovaMainWindow, SecondNovaEndsAtOnceAndTheFirstBringsItsWindowForward) {
  NovaChild first({});
  ASSERT_TRUE(first.wait_for("main window shown")) << first.output();
  NovaChild second({});
  EXPECT_EQ(second.wait_exit(), 0) << second.output();
  EXPECT_THAT(second.output(), Not(HasSubstr("main window shown")));
  EXPECT_TRUE(first.wait_for("main window brought forward")) << first.output();
  // A launch with files and links hands them to the first.
  NovaChild third({"/tmp/nova-handed-over.eml", "mailto:bob@example.org"});
  EXPECT_EQ(third.wait_exit(), 0) << third.output();
  EXPECT_TRUE(first.wait_for("handed over: 2 files or links")) << first.output();
  // The launch ran once: one "Launch" event.
  const std::string events = session_logs("events");
  EXPECT_EQ(events.find("\"Launch\""), events.rfind("\"Launch\"")) << events;
}

TEST_F(NovaMainWindow, StoreThatCannotBeOpenedLeavesTheWindowAndShowsItsErrorOnce) {
  const fs::path picture = nova::test::artifacts_dir() / "nova-store-error.png";
  fs::remove(picture);
  // A store file that is no database at all.
  const char* data = std::getenv("XDG_DATA_HOME");
  const fs::path data_home = data ? fs::path(data) : fs::path(std::getenv("HOME")) / ".local/share";
  nova::test::write_file(data_home / "NovaOSX7/Database/NovaOSX.sqlite", std::string(8192, 'x'));
  NovaChild nova({"--headless-demo", "--screenshot", picture.string()});
  EXPECT_EQ(nova.wait_exit(), 1) << nova.output();
  const std::string& out = nova.output();
  EXPECT_THAT(out, HasSubstr("main window shown: "));
  EXPECT_THAT(out, HasSubstr("start-up failed: the store could not be opened"));
  EXPECT_THAT(out, HasSubstr("alerts shown: 1"));
  // The window is still there to be pictured, with the alert over it.
  EXPECT_THAT(out, HasSubstr("screenshot " + picture.string()));
  EXPECT_THAT(out, Not(HasSubstr("sign-in window shown")));
  EXPECT_THAT(session_logs("nova"), HasSubstr("Failed adding sqlite store with error: "));
}

TEST_F(NovaMainWindow, UnusableDataRootEndsWithFatalErrorBeforeAnyWindow) {
  nova::test::ScratchFolder scratch;
  const fs::path data_root = scratch / "data";
  nova::test::write_file(data_root, "not a folder");
  NovaChild nova({}, {{"XDG_DATA_HOME", data_root.string()}});
  EXPECT_EQ(nova.wait_exit(), 1) << nova.output();
  EXPECT_THAT(nova.output(), HasSubstr("Fatal error"));
  EXPECT_THAT(nova.output(), Not(HasSubstr("main window shown")));
  EXPECT_THAT(session_logs("nova"), HasSubstr("Failed VLMConfig: "));
}

}  // namespace

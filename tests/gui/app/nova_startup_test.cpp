// Nova's start-up end to end: the first launch on a fresh profile signs in (the loopback
// service approves the consent page as the test's account), shows the welcome sheet, stores the
// account with its folders and aliases and selects its Inbox, then reports what its first sync
// stored; the second launch selects the remembered account without signing in and reports the
// same after an ordinary refresh.
#include "NovaChild.h"
#include "Platform/System/SecretKeyProvider.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Setup/VLMStoreStack.h"
#include "support/FakeProcess.h"
#include "support/GoogleClient.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct NovaRun {
  int status = -1;
  std::string output;
};

// A headless demo run to its end; a run that does not end within the cap (which only catches a
// hang) has status -1 and says what it printed until then.
NovaRun run_nova(const fs::path& screenshot) {
  nova::test::NovaChild nova({"--headless-demo", "--screenshot", screenshot.string()});
  NovaRun run;
  run.status = nova.wait_exit(std::chrono::seconds(300));
  run.output = nova.output();
  return run;
}

fs::path home() {
  const char* data = std::getenv("XDG_DATA_HOME");
  return data ? fs::path(data) : fs::path(std::getenv("HOME")) / ".local/share";
}

TEST(NovaStartup, FirstLaunchSignsInAndStoresTheAccountAndTheSecondRemembersIt) {
  const std::string account = "alice@example.org";
  nova::test::FakeProcess fake(nova::test::fixture("google-fake-mailbox"), {}, "127.0.0.2");
  nova::test::GoogleClient client(fake.host(), fake.port());
  client.control("PUT", "/_fake/consent", {{"approve_as", account}});
  nova::test::use_loopback_services(fake);
  const fs::path artifacts = nova::test::artifacts_dir();
  fs::create_directories(artifacts);

  const NovaRun first = run_nova(artifacts / "nova-first-launch.png");
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_THAT(first.output, HasSubstr("sign-in window shown"));
  EXPECT_THAT(first.output, HasSubstr("welcome sheet shown"));
  EXPECT_THAT(first.output, HasSubstr("start-up done: selected " + account + " INBOX"));
  EXPECT_TRUE(fs::exists(artifacts / "nova-first-launch.png"));
  EXPECT_TRUE(fs::exists(artifacts / "nova-first-launch-welcome.png"));
  // The test mailbox's Inbox: six threads.
  const std::string inbox_line = "synced " + account + " INBOX: 6 threads stored, Gmail 6 threads, ";
  EXPECT_THAT(first.output, HasSubstr(inbox_line));
  EXPECT_THAT(first.output, HasSubstr("\nsync done\n"));

  {
    auto stack = vlm_open_store_stack(home() / "NovaOSX7/Database/NovaOSX.sqlite",
                                      std::make_shared<nova::secrets::SecretKeyProvider>());
    stack->perform_read([&](nova::data::Transaction& t) {
      VLMAccount stored = VLMAccount::fetch_one(
          t, VLMAccount::request().where(nova::data::Key("mail") == account && nova::data::Key("alias") == 0));
      ASSERT_TRUE(stored);
      EXPECT_EQ(stored.order(), 0);
      EXPECT_TRUE(stored.tokenRefresh());
      const fs::path folder = home() / "NovaOSX7/Files" / stored.zguid();
      EXPECT_EQ(nova::test::read_file(folder / "aainfo.txt"), "account: " + account);
      EXPECT_EQ(nova::test::read_file(folder / "AIcon/icon.png").substr(1, 3), "PNG");
      std::set<std::string> labels;
      for (const VLMFolder& f : stored.folders()) labels.insert(f.gmailLabelId().value_or(""));
      EXPECT_TRUE(labels.count("INBOX"));
      EXPECT_TRUE(labels.count("SENT"));
      std::set<std::string> aliases;
      for (const VLMAlias& alias : stored.aliases()) aliases.insert(alias.mail().value_or(""));
      EXPECT_EQ(aliases, (std::set<std::string>{"alice@work.example.com"}));
    });
  }

  const NovaRun second = run_nova(artifacts / "nova-second-launch.png");
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_THAT(second.output, Not(HasSubstr("sign-in window shown")));
  EXPECT_THAT(second.output, Not(HasSubstr("welcome sheet shown")));
  EXPECT_THAT(second.output, HasSubstr("start-up done: selected " + account + " INBOX"));
  EXPECT_THAT(second.output, HasSubstr(inbox_line));
  EXPECT_THAT(second.output, HasSubstr("\nsync done\n"));
}

}  // namespace

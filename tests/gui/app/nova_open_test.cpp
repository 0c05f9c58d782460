// A running Nova taking what a second launch hands it: files named on the command line become
// the attachments of one new message (its draft in the store: named after the files, in their
// order, sized from them), and the desktop entry's actions, started as the entry starts them,
// run in the running Nova and end at once.
#include "NovaChild.h"
#include "Platform/System/SecretKeyProvider.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Setup/VLMStoreStack.h"
#include "support/FakeProcess.h"
#include "support/GoogleClient.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;
using nova::test::NovaChild;
using nova::test::session_logs;

namespace {

using Attachments = std::vector<std::pair<std::string, std::int64_t>>;

fs::path data_home() {
  const char* data = std::getenv("XDG_DATA_HOME");
  return data ? fs::path(data) : fs::path(std::getenv("HOME")) / ".local/share";
}

class NovaOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    client.control("PUT", "/_fake/consent", {{"approve_as", account}});
    nova::test::use_loopback_services(fake);
    // A first run signs in and is through the welcome sheet (which waits for someone at the
    // screen); the Nova the test talks to then starts on the remembered account.
    NovaChild signing_in({"--headless-demo"});
    ASSERT_EQ(signing_in.wait_exit(), 0) << signing_in.output();
    first = std::make_unique<NovaChild>(std::vector<std::string>{});
  }

  // Nova signed in, its first sync done: a new message has an account to come from.
  void start_first() {
    ASSERT_TRUE(first->wait_for("start-up done: selected " + account + " INBOX")) << first->output();
    ASSERT_TRUE(first->wait_for("\nsync done\n")) << first->output();
  }

  // The store as the running Nova writes it, read beside it.
  std::shared_ptr<nova::data::Stack> store() {
    if (!stack_) {
      stack_ = vlm_open_store_stack(data_home() / "NovaOSX7/Database/NovaOSX.sqlite",
                                    std::make_shared<nova::secrets::SecretKeyProvider>());
    }
    return stack_;
  }

  // Each new message's attachments (name and size, in the order they were added), oldest message first.
  std::vector<Attachments> drafts() {
    std::vector<Attachments> found;
    store()->perform_read([&](nova::data::Transaction& t) {
      std::vector<VLMLocalMessage> messages = VLMLocalMessage::fetch(t, VLMLocalMessage::request());
      std::sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) { return a.object_id() < b.object_id(); });
      for (const VLMLocalMessage& message : messages) {
        std::vector<VLMAttachment> attachments = message.attachments();
        std::sort(attachments.begin(), attachments.end(), [](const auto& a, const auto& b) { return a.object_id() < b.object_id(); });
        Attachments listed;
        for (const VLMAttachment& attachment : attachments) {
          if (attachment.is_local() == 1) listed.emplace_back(attachment.name().value_or(""), attachment.size());
        }
        found.push_back(std::move(listed));
      }
    });
    return found;
  }

  // Reads the store until the running Nova has written `count` new messages; capped only to catch a hang.
  std::vector<Attachments> wait_for_drafts(size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<Attachments> found = drafts();
    while (found.size() < count && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      found = drafts();
    }
    return found;
  }

  const std::string account = "alice@example.org";
  nova::test::FakeProcess fake{nova::test::fixture("google-fake-mailbox"), {}, "127.0.0.2"};
  nova::test::GoogleClient client{fake.host(), fake.port()};
  // The running Nova, started once the service is set.
  std::unique_ptr<NovaChild> first;

 private:
  std::shared_ptr<nova::data::Stack> stack_;
};

// The working folder of this process (and so of the launches it starts) for the scope's life.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~ScopedWorkingFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST_F(NovaOpen, FilesOfASecondLaunchBecomeTheAttachmentsOfOneNewMessageInTheirOrder) {
  ASSERT_NO_FATAL_FAILURE(start_first());
  ASSERT_TRUE(drafts().empty());
  nova::test::ScratchFolder scratch;
  // Names as a shell passes them, relative to the second launch's folder; one to be escaped in
  // its link, one without an extension.
  nova::test::write_file(scratch / "notes.txt", "three");
  nova::test::write_file(scratch / "b report.csv", "a,b\n1,2\n");
  nova::test::write_file(scratch / "c", std::string(3000, 'c'));
  {
    ScopedWorkingFolder here(scratch.path());
    NovaChild second({"notes.txt", "b report.csv", "c"});
    EXPECT_EQ(second.wait_exit(), 0) << second.output();
  }
  ASSERT_TRUE(first->wait_for("handed over: 3 files or links")) << first->output();

  const std::vector<Attachments> found = wait_for_drafts(1);
  ASSERT_EQ(found.size(), 1u) << first->output();
  EXPECT_THAT(found.front(), ElementsAre(Pair("notes.txt", 5), Pair("b report.csv", 8), Pair("c", 3000)));
}

// The entry's actions, each as its Exec line reads (the program, then its arguments).
std::vector<std::pair<std::string, std::vector<std::string>>> desktop_actions() {
  const fs::path entry_file = nova::test::artifacts_dir().parent_path() / "desktop" / "org.novamail.Nova.desktop";
  std::vector<std::pair<std::string, std::vector<std::string>>> found;
  GKeyFile* entry = g_key_file_new();
  if (g_key_file_load_from_file(entry, entry_file.c_str(), G_KEY_FILE_NONE, nullptr)) {
    gsize count = 0;
    gchar** actions = g_key_file_get_string_list(entry, "Desktop Entry", "Actions", &count, nullptr);
    for (gsize i = 0; actions && i < count; ++i) {
      const std::string group = std::string("Desktop Action ") + actions[i];
      gchar* exec = g_key_file_get_string(entry, group.c_str(), "Exec", nullptr);
      gint argc = 0;
      gchar** argv = nullptr;
      std::vector<std::string> words;
      if (exec && g_shell_parse_argv(exec, &argc, &argv, nullptr)) {
        for (gint j = 0; j < argc; ++j) words.emplace_back(argv[j]);
        g_strfreev(argv);
      }
      g_free(exec);
      found.emplace_back(actions[i], std::move(words));
    }
    g_strfreev(actions);
  }
  g_key_file_free(entry);
  return found;
}

TEST_F(NovaOpen, DesktopActionsRunInTheRunningNovaAndEndAtOnce) {
  ASSERT_NO_FATAL_FAILURE(start_first());
  ASSERT_TRUE(drafts().empty());
  const auto actions = desktop_actions();
  ASSERT_EQ(actions.size(), 3u);
  // Started as the desktop starts them: this build's nova.
  for (const auto& [name, words] : actions) {
    ASSERT_GE(words.size(), 3u) << name;
    EXPECT_EQ(fs::path(words[0]), nova::test::nova_executable()) << name;
  }
  auto run = [&](const std::string& name) {
    const auto found = std::find_if(actions.begin(), actions.end(), [&](const auto& a) { return a.first == name; });
    if (found == actions.end()) return -2;
    NovaChild launch(found->second[0], {found->second.begin() + 1, found->second.end()}, {});
    const int status = launch.wait_exit();
    EXPECT_THAT(launch.output(), Not(HasSubstr("main window shown"))) << name;
    return status;
  };

  // Get New Mail: the running Nova asks the service for what changed.
  client.control("DELETE", "/_fake/requests");
  EXPECT_EQ(run("get-new-mail"), 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool asked = false;
  while (!asked && std::chrono::steady_clock::now() < end) {
    const nlohmann::json requests = client.control("GET", "/_fake/requests");
    for (const auto& request : requests.is_array() ? requests : requests.value("requests", nlohmann::json::array())) {
      if (request.dump().find("/gmail/v1/users/") != std::string::npos) asked = true;
    }
    if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(asked) << client.control("GET", "/_fake/requests").dump();

  // Compose New Message: one new message, without attachments.
  EXPECT_EQ(run("compose-new-message"), 0);
  const std::vector<Attachments> found = wait_for_drafts(1);
  ASSERT_EQ(found.size(), 1u) << first->output();
  EXPECT_TRUE(found.front().empty());

  // Show Main Window: handed over like the others (the window is up already).
  EXPECT_EQ(run("show-main-window"), 0);
  // None of them launched a Nova of its own: the "Launch" events of the signing-in run and of
  // the running Nova only.
  const std::string events = session_logs("events");
  size_t launches = 0;
  for (size_t at = events.find("\"Launch\""); at != std::string::npos; at = events.find("\"Launch\"", at + 1)) ++launches;
  EXPECT_EQ(launches, 2u) << events;
}

}  // namespace

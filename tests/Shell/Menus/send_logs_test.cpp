/*
 * Follows the log files from a folder to a message for support. compose_log_message lists the
 * folder, makes an attachment of each regular file, builds the subject from VLMConfig, takes the
 * address from the user defaults and hands a compose_custom command to run_action, which the
 * fixture collects. It accepts either a folder or the shared logger, whose folder it then uses. A
 * folder that cannot be listed ends in a log line and no command.
 */
#include "Shell/Menus/VLMAppMenu.h"
#include "Shell/Menus/VLMLogMessage.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Singletons/VLMLogger.h"
#include "Platform/System/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The stream is a temporary and closes at the end of the statement, so the full size is on disk
// before anything reads it.
void write_file(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

// Runs the menu without setup, with just the two members that sending logs needs. The config is
// shared by the process, so it is copied whole before the test and put back afterwards.
class SendLogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = VLMConfig::shared();
    VLMConfig::shared().os_system = "Debian 12";
    VLMConfig::shared().app_short_version = "1.2";
    VLMConfig::shared().app_version = "345";
    menu->defaults = &defaults;
    menu->run_action = [this](VLMActionCommand command) { commands.push_back(std::move(command)); };
    std::filesystem::create_directories(logs);
  }
  void TearDown() override { VLMConfig::shared() = saved_; }

  // The folder's names in the order a listing gives them.
  std::vector<std::string> listed() const {
    std::vector<std::string> names;
    // The iterator's order is unspecified, so tests compare with the listing itself and not with
    // sorted names.
    for (const auto& entry : std::filesystem::directory_iterator(logs)) names.push_back(entry.path().filename().string());
    return names;
  }

  VLMConfig saved_;
  // Must stay declared ahead of defaults and logs: members are initialised in order of
  // declaration, and both of those use this folder.
  nova::test::ScratchFolder scratch;
  nova::UserDefaults defaults{scratch / "defaults.ini"};
  std::filesystem::path logs = scratch / "Logs";
  std::shared_ptr<VLMAppMenu> menu = std::make_shared<VLMAppMenu>();
  std::vector<VLMActionCommand> commands;
};

TEST_F(SendLogsTest, EveryLogFileIsAttachedInListingOrderToAMessageForSupport) {
  write_file(logs / "nova_2026-12-15.log", "a");
  write_file(logs / "nova_2026-12-16.log", "bb");
  write_file(logs / "nova_2026-12-17.log", std::string(1000, 'c'));
  // A subfolder with a log of its own and a link to a log file: neither may be attached, and the
  // subfolder is not searched.
  std::filesystem::create_directory(logs / "old");
  write_file(logs / "old" / "nova.log", "inside");
  std::filesystem::create_symlink(logs / "nova_2026-12-15.log", logs / "latest.log");
  // Taken after the last change to the folder, so that it can be compared with the order
  // compose_log_message meets.
  const std::vector<std::string> order = listed();

  menu->compose_log_message(logs);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].action_type, vlm_action_type::compose_custom);
  ASSERT_TRUE(commands[0].composer_bag);
  const VLMComposerInfoBag& bag = *commands[0].composer_bag;
  ASSERT_EQ(bag.ci_to.size(), 1u);
  EXPECT_EQ(bag.ci_to[0].mail(), "support@novamail.org");
  EXPECT_EQ(bag.ci_to[0].name(), "Support");
  EXPECT_TRUE(bag.ci_cc.empty());
  EXPECT_TRUE(bag.ci_bcc.empty());
  EXPECT_FALSE(bag.custom_html);
  EXPECT_EQ(bag.custom_subject, "Nova Debian 12 [1.2 - 345]");

  // The regular files, in listing order, each with its name and size.
  std::vector<std::string> expected;
  for (const std::string& name : order) {
    // The prefix picks the three regular files and drops old and latest.log.
    if (name.rfind("nova_", 0) == 0) expected.push_back(name);
  }
  std::vector<std::string> attached;
  for (const VLMComposerAttachment& file : bag.ci_attachments) {
    attached.push_back(file.name);
    EXPECT_EQ(file.local_url, logs / file.name);
    EXPECT_EQ(file.size, static_cast<std::int64_t>(std::filesystem::file_size(logs / file.name)));
  }
  EXPECT_EQ(attached, expected);

  std::string error;
  // The same listing without a message around it. The result is unset on failure, with the reason
  // in error, so an empty folder can be told from one that cannot be read.
  const auto attachments = vlm_log_attachments(logs, error);
  ASSERT_TRUE(attachments);
  ASSERT_EQ(attachments->size(), 3u);
  for (const VLMLogAttachment& attachment : *attachments) {
    SCOPED_TRACE(attachment.name);
    EXPECT_EQ(attachment.local_url, logs / attachment.name);
    EXPECT_EQ(attachment.size, static_cast<std::int64_t>(std::filesystem::file_size(attachment.local_url)));
  }

  // Each use opens a composer of its own; the address is a setting.
  defaults.set_string(VLMAppMenu::support_address_key, "help@example.org");
  // The address is read at each use, so the new setting applies without building the menu again.
  menu->compose_log_message(logs);
  ASSERT_EQ(commands.size(), 2u);
  ASSERT_EQ(commands[1].composer_bag->ci_to.size(), 1u);
  EXPECT_EQ(commands[1].composer_bag->ci_to[0].mail(), "help@example.org");
}

// The fixed parts of the subject stay when a value is missing. Without the system name, two spaces
// are left between Nova and the bracket; without versions the bracket holds only the dash.
TEST_F(SendLogsTest, MissingVersionTextsLeaveTheirPlacesEmpty) {
  VLMConfig::shared().os_system.reset();
  EXPECT_EQ(vlm_log_subject(VLMConfig::shared()), "Nova  [1.2 - 345]");
  VLMConfig::shared().app_short_version.reset();
  VLMConfig::shared().app_version.reset();
  EXPECT_EQ(vlm_log_subject(VLMConfig::shared()), "Nova  [ - ]");
  // An empty folder still opens the message, without attachments.
  menu->compose_log_message(logs);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_TRUE(commands[0].composer_bag->ci_attachments.empty());
}

// Two ways to fail, a path that does not exist and one that is a file. Each is logged with the
// system's own error text after send_logs.
TEST_F(SendLogsTest, AFolderThatCannotBeListedIsLoggedAndOpensNothing) {
  nova::test::LogCapture log;
  menu->compose_log_message(scratch / "missing");
  write_file(scratch / "a-file", "x");
  menu->compose_log_message(scratch / "a-file");
  EXPECT_TRUE(commands.empty());
  const std::string text = log.text();
  EXPECT_NE(text.find("send_logs No such file or directory"), std::string::npos) << text;
  EXPECT_NE(text.find("send_logs Not a directory"), std::string::npos) << text;
}

TEST_F(SendLogsTest, TheLoggersFilesAreSentAndNothingHappensWithoutAFileLogger) {
  // Without a file logger there is no folder to list, so the call returns without a command.
  VLMLogger::shared().reset();
  menu->compose_log_message(VLMLogger::shared());
  EXPECT_TRUE(commands.empty());
  {
    nova::test::LogCapture log;  // a rolling file in its own folder
    menu->compose_log_message(VLMLogger::shared());
    ASSERT_EQ(commands.size(), 1u);
    ASSERT_EQ(commands[0].composer_bag->ci_attachments.size(), 1u);
    EXPECT_EQ(commands[0].composer_bag->ci_attachments[0].local_url.parent_path(),
              VLMLogger::shared().log_files_folder());
  }
}

}  // namespace

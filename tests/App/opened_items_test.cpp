#include "App/Delegate/VLMAppDelegate.h"
#include "App/Delegate/VLMOpenedItems.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <fstream>

namespace {

std::string file_url(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

class OpenedItems : public ::testing::Test {
 protected:
  OpenedItems() {
    delegate_->action_runner = [this](VLMActionCommand command) { commands_.push_back(std::move(command)); };
  }

  std::filesystem::path write(const std::string& name, std::size_t bytes) {
    const auto path = scratch_.path() / name;
    std::ofstream(path) << std::string(bytes, 'x');
    return path;
  }

  nova::test::ScratchFolder scratch_;
  std::shared_ptr<VLMAppDelegate> delegate_ = std::make_shared<VLMAppDelegate>();
  std::vector<VLMActionCommand> commands_;
};

TEST_F(OpenedItems, FilesOpenedTogetherBecomeOneNewMessageWithTheirAttachmentsInOrder) {
  const auto a = write("a report.pdf", 3);
  const auto b = write("b.txt", 0);
  const auto missing = scratch_.path() / "gone.png";  // its size cannot be read
  delegate_->open_urls({file_url(a), file_url(missing), file_url(b)});
  ASSERT_EQ(commands_.size(), 1u);
  const VLMActionCommand& command = commands_.front();
  EXPECT_EQ(command.action_type, vlm_action_type::compose_custom);
  ASSERT_TRUE(command.composer_bag);
  const VLMComposerInfoBag& bag = *command.composer_bag;
  EXPECT_TRUE(bag.ci_to.empty() && bag.ci_cc.empty() && bag.ci_bcc.empty());
  EXPECT_FALSE(bag.custom_html || bag.custom_subject);
  struct Expected {
    std::filesystem::path path;
    std::string name;
    std::int64_t size;
  };
  const Expected expected[] = {{a, "a report.pdf", 3}, {missing, "gone.png", 0}, {b, "b.txt", 0}};
  ASSERT_EQ(bag.ci_attachments.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    const VLMComposerAttachment& attachment = bag.ci_attachments[i];
    EXPECT_EQ(attachment.local_url, expected[i].path);
    EXPECT_EQ(attachment.name, expected[i].name);
    EXPECT_EQ(attachment.size, expected[i].size);
    EXPECT_TRUE(attachment.added_from_start);
    EXPECT_FALSE(attachment.is_internal);
    EXPECT_FALSE(attachment.is_signature);
    EXPECT_TRUE(attachment.content_id.empty());
    EXPECT_TRUE(attachment.original_attachment_zguid.empty());
  }
}

TEST_F(OpenedItems, WebLinksAndEmptyListsOpenNothing) {
  // A sign-in's redirect reaches its own listener; handed to Nova it is just a web link.
  delegate_->open_urls({"https://example.com/a", "mailto:someone@example.com", "http://127.0.0.1:4711/?code=x&state=y"});
  delegate_->open_urls({});
  delegate_->open_paths({});
  EXPECT_TRUE(commands_.empty());
}

TEST_F(OpenedItems, TheApplicationActionsRunTheirCommandsWithNothingElseSet) {
  const std::pair<void (VLMAppDelegate::*)(), vlm_action_type> cases[] = {
      {&VLMAppDelegate::app_del_refresh_inboxes, vlm_action_type::refresh_inbox_action},
      {&VLMAppDelegate::app_del_compose_new_message, vlm_action_type::compose},
      {&VLMAppDelegate::print_nova, vlm_action_type::print},
  };
  for (const auto& [method, type] : cases) {
    commands_.clear();
    ((*delegate_).*method)();
    ASSERT_EQ(commands_.size(), 1u);
    EXPECT_EQ(commands_.front().action_type, type);
    EXPECT_FALSE(commands_.front().composer_bag);
    EXPECT_FALSE(commands_.front().threads);
  }
}

TEST(DesktopEntry, ListsTheThreeActionsInOrderEachRunningItsApplicationAction) {
  GKeyFile* entry = g_key_file_new();
  const auto file = nova::test::source_dir() / "Resources" / "nova.desktop.in";
  ASSERT_TRUE(g_key_file_load_from_file(entry, file.c_str(), G_KEY_FILE_NONE, nullptr));
  gsize count = 0;
  gchar** actions = g_key_file_get_string_list(entry, "Desktop Entry", "Actions", &count, nullptr);
  ASSERT_TRUE(actions);
  const std::pair<const char*, const char*> expected[] = {
      {"Get New Mail", "refresh-inboxes"},
      {"Compose New Message", "compose-new-message"},
      {"Show Main Window", "show-main-window"},
  };
  ASSERT_EQ(count, std::size(expected));
  for (gsize i = 0; i < count; ++i) {
    const std::string group = std::string("Desktop Action ") + actions[i];
    gchar* name = g_key_file_get_string(entry, group.c_str(), "Name", nullptr);
    gchar* exec = g_key_file_get_string(entry, group.c_str(), "Exec", nullptr);
    ASSERT_TRUE(name && exec) << group;
    EXPECT_STREQ(name, expected[i].first);
    EXPECT_TRUE(std::string(exec).ends_with(std::string("--action ") + expected[i].second)) << exec;
    g_free(name);
    g_free(exec);
  }
  g_strfreev(actions);
  g_key_file_free(entry);
}

}  // namespace

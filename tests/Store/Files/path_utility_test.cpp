/*
 * Checks where accounts, messages and attachments keep their files, and when those files
 * disappear. Paths are built below the configured app_file_path from the zguids of the records,
 * and some calls also create the folders they name. Deleting a record removes its folder after the
 * transaction commits, while the clean functions remove it at once. Names that come from mail pass
 * through vlm_safe_file_name, tested here by itself and through attachment paths.
 */
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Files/VLMSafeFileName.h"
#include "Store/StoreFixture.h"
#include "support/LogCapture.h"

#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;
using nova::data::Transaction;

namespace {

class PathUtilityTest : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    // The configuration is shared by the whole process, so the old value is kept and put back in
    // TearDown. That also covers the test that clears the path halfway through.
    saved_file_path = VLMConfig::shared().app_file_path;
    VLMConfig::shared().app_file_path = files().string();
  }
  void TearDown() override { VLMConfig::shared().app_file_path = saved_file_path; }

  fs::path files() const { return folder.path() / "Files"; }

  // An account with its folder, and one message of it; gives their zguids.
  std::pair<std::string, std::string> make_account_with_message() {
    return stack->perform_sync([&](Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(std::string("user@example.com"));
      VLMPathUtility::create_account_path(account);
      VLMMessage message = VLMMessage::create(t);
      message.set_account(account);
      // The second argument asks for the folder to be created; with false the call works out the
      // path. The tests for deletion need a real folder, hence true.
      VLMPathUtility::get_message_path(message, true);
      // The zguids are plain strings and can be used after the transaction has ended, both to
      // build paths and to find the records again.
      return std::make_pair(account.zguid(), message.zguid());
    });
  }

  std::optional<std::string> saved_file_path;
};

TEST_F(PathUtilityTest, AccountFolderHoldsItsSubFoldersPictureAndInfoFile) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    account.set_mail(std::string("user@example.com"));
    account.set_imageData(nova::data::Bytes{0x89, 'P', 'N', 'G'});
    const fs::path path = VLMPathUtility::create_account_path(account);
    EXPECT_EQ(path, files() / account.zguid());
    for (const char* sub : {"AIcon", "AMessages", "ASignatures"}) EXPECT_TRUE(fs::is_directory(path / sub)) << sub;
    EXPECT_EQ(nova::test::read_file(path / "aainfo.txt"), "account: user@example.com");
    // The picture's bytes reach icon.png unchanged. In the literal the hex escape ends by itself
    // before the P, which is not a hex digit.
    EXPECT_EQ(nova::test::read_file(path / "AIcon" / "icon.png"), std::string("\x89PNG"));

    VLMAlias alias = VLMAlias::create(t);
    alias.set_alias(1);
    alias.set_mail(std::string("x@y.z"));
    const fs::path alias_path = VLMPathUtility::create_account_path(alias);
    EXPECT_EQ(nova::test::read_file(alias_path / "aainfo.txt"), "alias: x@y.z");
    // The alias has no picture, so the icon folder is made but holds no file.
    EXPECT_TRUE(fs::is_empty(alias_path / "AIcon"));

    VLMAccount mailless = VLMAccount::create(t);
    EXPECT_EQ(nova::test::read_file(VLMPathUtility::create_account_path(mailless) / "aainfo.txt"), "account: None");

    try {
      // An existing folder is an error and is not quietly reused, so a caller has to create an
      // account's folder exactly once.
      VLMPathUtility::create_account_path(account);
      ADD_FAILURE() << "a second creation must fail";
    } catch (const VLMError& e) {
      EXPECT_TRUE(e.is(path_error::already_exist));
    }
  });
}

TEST_F(PathUtilityTest, AccountFoldersAndFilesAreOwnerOnlyWhateverTheUmask) {
  // With the mask 0022 the usual modes 0777 and 0666 would give 0755 and 0644, readable by others.
  // Expecting 0700 and 0600 shows that the modes are chosen explicitly and do not depend on the
  // mask.
  nova::test::ScopedUmask umask(0022);
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    account.set_mail(std::string("user@example.com"));
    account.set_imageData(nova::data::Bytes{0x89, 'P', 'N', 'G'});
    const fs::path path = VLMPathUtility::create_account_path(account);
    VLMMessage message = VLMMessage::create(t);
    message.set_account(account);
    const fs::path message_folder = VLMPathUtility::get_message_path(message, true);
    for (const fs::path& folder :
         {files(), path, path / "AIcon", path / "AMessages", path / "ASignatures", message_folder}) {
      EXPECT_EQ(nova::test::mode_of(folder), 0700u) << folder;
    }
    for (const fs::path& file : {path / "aainfo.txt", path / "AIcon" / "icon.png"}) {
      EXPECT_EQ(nova::test::mode_of(file), 0600u) << file;
    }
  });
}

TEST_F(PathUtilityTest, MissingConfigurationAndIdentifiersFail) {
  stack->perform_sync([&](Transaction& t) {
    VLMMessage orphan = VLMMessage::create(t);
    // The inner try checks the error's code and throws it on, so that EXPECT_THROW can still see
    // its type. Without the rethrow the outer check would report that nothing was thrown.
    EXPECT_THROW(
        try { VLMPathUtility::get_message_path(orphan, false); } catch (const VLMError& e) {
          EXPECT_TRUE(e.is(data_error::missing_account));
          throw;
        },
        VLMError);
    VLMAccount account = VLMAccount::create(t);
    // Without a configured root there is no fallback location: the call fails. TearDown puts the
    // path back.
    VLMConfig::shared().app_file_path.reset();
    EXPECT_THROW(
        try { VLMPathUtility::get_account_path(account); } catch (const VLMError& e) {
          EXPECT_TRUE(e.is(path_error::invalid_file_path));
          throw;
        },
        VLMError);
  });
}

TEST_F(PathUtilityTest, DraftFoldersCarryTheLocalPrefix) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    VLMMessage received = VLMMessage::create(t);
    received.set_account(account);
    VLMLocalMessage draft = VLMLocalMessage::create(t);
    draft.set_account(account);
    const fs::path messages = files() / account.zguid() / "AMessages";
    EXPECT_EQ(VLMPathUtility::get_message_path(received, false), messages / received.zguid());
    // Local drafts share the AMessages folder with received mail and are told apart by the prefix
    // "local_" in front of the zguid.
    EXPECT_EQ(VLMPathUtility::get_message_path(draft, false), messages / ("local_" + draft.zguid()));
    EXPECT_FALSE(fs::exists(messages / draft.zguid()));
  });
}

TEST_F(PathUtilityTest, AttachmentNamesFromMailStayOneFileInsideTheMessageFolder) {
  const char* names[] = {"../a", "/etc/passwd", "..", ".", "a/../../b", "C:\\x\\y", "tab\tname\n", ""};
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    VLMMessage message = VLMMessage::create(t);
    message.set_account(account);
    const fs::path message_folder = files() / account.zguid() / "AMessages" / message.zguid();
    for (const char* name : names) {
      VLMAttachment attachment = VLMAttachment::create(t);
      attachment.set_message(message);
      attachment.set_name(std::string(name));
      const fs::path path = VLMPathUtility::get_attachment_path(attachment);
      // Two checks, because each misses something. A name with a slash changes the plain parent
      // path. A bare ".." does not: its parent still reads as the message folder, and only
      // normalizing the path shows that it has climbed out.
      EXPECT_EQ(path.parent_path(), message_folder) << name;
      EXPECT_EQ(path.lexically_normal().parent_path(), message_folder) << name;
      // Asking again must not add a counter or any other suffix, since the path is worked out from
      // the record each time and has to lead to the same file.
      EXPECT_EQ(VLMPathUtility::get_attachment_path(attachment), path) << "the same name gives the same path";
    }
    // Nothing above created this folder directly, so get_attachment_path does it as a side effect.
    EXPECT_TRUE(fs::is_directory(message_folder));

    VLMAttachment nameless = VLMAttachment::create(t);
    nameless.set_message(message);
    // With no name set at all, the attachment's own zguid serves as the file name.
    EXPECT_EQ(VLMPathUtility::get_attachment_path(nameless).filename(), nameless.zguid());

    VLMSignatureAttachment picture = VLMSignatureAttachment::create(t);
    // A picture flagged as part of a signature is looked up through its signature, not through a
    // message; with none set, the call fails.
    picture.set_is_signature(1);
    EXPECT_THROW(
        try { VLMPathUtility::get_attachment_path(picture); } catch (const VLMError& e) {
          EXPECT_TRUE(e.is(data_error::missing_signature));
          throw;
        },
        VLMError);
  });
}

TEST(SafeFileNameTest, MakesOneBoundedComponent) {
  struct Case {
    std::string in, out;
  };
  // Slashes, backslashes and control bytes each become one underscore: "../a" keeps its dots and
  // turns into ".._a", and the bytes 0x01 and 0x7F are replaced too. Input that is empty or
  // consists of "." or ".." gives the fallback passed as second argument.
  const Case cases[] = {
      {"report.pdf", "report.pdf"}, {"../a", ".._a"},   {"/etc/passwd", "_etc_passwd"}, {"..", "no_name"},
      {".", "no_name"},             {"", "no_name"},    {"a\\b", "a_b"},               {"x\x01y\x7f", "x_y_"},
  };
  for (const Case& c : cases) EXPECT_EQ(vlm_safe_file_name(c.in, "no_name"), c.out) << c.in;

  // 200 two-byte letters: cut to 254 bytes, never inside a letter.
  std::string long_name;
  // The name is 400 bytes long. 127 whole letters take 254 bytes; a 255th byte would be the first
  // half of letter 128, so the cut has to stop before it.
  for (int i = 0; i < 200; ++i) long_name += "\xC3\xA9";
  const std::string cut = vlm_safe_file_name(long_name, "no_name");
  EXPECT_EQ(cut.size(), 254u);
  EXPECT_EQ(cut, long_name.substr(0, 254));
}

TEST_F(PathUtilityTest, FoldersGoOnlyWhenTheDeletionCommits) {
  const auto [account_guid, message_guid] = make_account_with_message();
  const fs::path account_folder = files() / account_guid;
  const fs::path message_folder = account_folder / "AMessages" / message_guid;
  ASSERT_TRUE(fs::is_directory(message_folder));

  // The guid is captured under a new name because a structured binding cannot be captured by a
  // C++17 lambda directly.
  auto find_message = [&, guid = message_guid](Transaction& t) {
    return VLMMessage::fetch(t, VLMMessage::request().where(nova::data::Key("zguid") == guid)).at(0);
  };
  // The exception is thrown after the deletion, so the transaction rolls back. A folder removed at
  // the moment of deletion would be lost while its message is still stored.
  EXPECT_THROW(stack->perform_sync([&](Transaction& t) {
    t.delete_object(find_message(t).object());
    throw std::runtime_error("rolled back");
  }),
               std::runtime_error);
  EXPECT_TRUE(fs::is_directory(message_folder));

  // The message is found again, since the first deletion was undone. This time the transaction
  // commits and the folder goes, but just the message's own: the account's folder around it stays.
  stack->perform_sync([&](Transaction& t) { t.delete_object(find_message(t).object()); });
  EXPECT_FALSE(fs::exists(message_folder));
  EXPECT_TRUE(fs::is_directory(account_folder));

  EXPECT_THROW(stack->perform_sync([&, guid = account_guid](Transaction& t) {
    t.delete_object(VLMAccount::fetch(t, VLMAccount::request().where(nova::data::Key("zguid") == guid)).at(0).object());
    throw std::runtime_error("rolled back");
  }),
               std::runtime_error);
  EXPECT_TRUE(fs::is_directory(account_folder));
  // Once the account's deletion commits, its whole folder goes, including the sub-folders that
  // create_account_path made.
  stack->perform_sync([&, guid = account_guid](Transaction& t) {
    t.delete_object(VLMAccount::fetch(t, VLMAccount::request().where(nova::data::Key("zguid") == guid)).at(0).object());
  });
  EXPECT_FALSE(fs::exists(account_folder));
}

TEST_F(PathUtilityTest, DeletingMessagesWithoutFoldersLogsNothing) {
  // Starts capturing before the records exist, so that messages logged during creation and during
  // deletion are both seen.
  nova::test::LogCapture capture;
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    VLMMessage never_made = VLMMessage::create(t);
    never_made.set_account(account);
    // This message has no account, so not even a path can be worked out for it. The other one has
    // a path but no folder there. Deleting either must not be reported as a cleaning error.
    VLMMessage orphan = VLMMessage::create(t);
    (void)orphan;
  });
  stack->perform_sync([&](Transaction& t) {
    for (VLMMessage m : VLMMessage::fetch(t, VLMMessage::request())) t.delete_object(m.object());
  });
  EXPECT_EQ(capture.text().find("error cleaning"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(PathUtilityTest, CleaningByHandRemovesTheFolderAtOnce) {
  const auto [account_guid, message_guid] = make_account_with_message();
  const fs::path message_folder = files() / account_guid / "AMessages" / message_guid;
  stack->perform_sync([&, guid = message_guid](Transaction& t) {
    VLMMessage message = VLMMessage::fetch(t, VLMMessage::request().where(nova::data::Key("zguid") == guid)).at(0);
    VLMPathUtility::clean_message_files(message);
    // Checked inside the still open transaction: unlike a deletion, cleaning by hand does not wait
    // for the commit, so a later rollback would not bring the files back.
    EXPECT_FALSE(fs::exists(message_folder));
    VLMPathUtility::clean_message_files(message);  // nothing left: no error
    VLMPathUtility::clean_account_files(message.account());
    EXPECT_FALSE(fs::exists(files() / account_guid));
  });
}

}  // namespace

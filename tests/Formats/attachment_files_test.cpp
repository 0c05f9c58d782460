// Attachment files: copies into folders, local attachments of drafts, removal, calendar events.
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Formats/Calendar/CalendarText.h"
#include "Formats/SystemLog/VLMFormatLog.h"
#include "Formats/support/FakePayload.h"
#include "Formats/support/FormatsFixture.h"
#include "Platform/Google/Base64Url.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <string>

namespace fs = std::filesystem;
using nova::data::Transaction;

namespace {

class AttachmentFilesTest : public VLMFormatsFixture {
 protected:
  // Source files get a folder apart from the output, so a copy can take the same name without
  // meeting its own source.
  fs::path source(const std::string& name, const std::string& content = "content") {
    fs::create_directories(folder.path() / "sources");
    const fs::path path = folder.path() / "sources" / name;
    nova::test::write_file(path, content);
    return path;
  }
  fs::path destination() {
    const fs::path path = folder.path() / "out";
    fs::create_directories(path);
    return path;
  }
  // A downloaded calendar attachment of the message holding the text.
  VLMAttachment calendar_attachment(const VLMMessage& message, const std::string& name, const std::string& text,
                                    Transaction& t) {
    // The message and the name are set before the file is written, because the attachment's path
    // is built from them.
    VLMAttachment attachment = VLMAttachment::create(t);
    attachment.set_message(message);
    attachment.set_name(name);
    // The writer expects base64url text, as the mail service delivers it, so the plain calendar is
    // encoded first.
    EXPECT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(attachment, nova::google::base64url_encode(text)));
    attachment.set_downloaded(1);
    // The calendar mark is not set by this helper; it has to follow from what was set above.
    EXPECT_EQ(attachment.is_calendar(), 1);
    return attachment;
  }
};

// A valid invitation over the default calendar size limit, made long by its description lines.
std::string large_invitation() {
  // Each line is 12 + 60 + 2 = 74 bytes. The loop stops after 14,170 lines, at 1,048,580 bytes,
  // just past the limit of 1,048,576, and the calendar around them adds a little more.
  std::string lines;
  while (lines.size() <= VLMConfig::default_calendar_size_limit) lines += "DESCRIPTION:" + std::string(60, 'a') + "\r\n";
  return nova::test::calendar_with_event(lines);
}

TEST_F(AttachmentFilesTest, CopiesGetFreeNamesAndCalendarFilesBecomeIcs) {
  const fs::path out = destination();
  const fs::path text = source("notes.txt", "one");
  // A taken name gets _1, then _2, before its extension, and an explicit name goes through the
  // same search as the source's own. No copy overwrites an earlier one.
  EXPECT_EQ(VLMAttachmentUtility::create_attachment_path(text, std::nullopt, out), out / "notes.txt");
  EXPECT_EQ(VLMAttachmentUtility::create_attachment_path(text, std::nullopt, out), out / "notes_1.txt");
  EXPECT_EQ(VLMAttachmentUtility::create_attachment_path(text, "notes.txt", out), out / "notes_2.txt");
  EXPECT_EQ(nova::test::read_file(out / "notes_2.txt"), "one");
  // The extension is matched without regard to case, and an explicit name decides over the
  // source's: notes.txt saved as renamed.vcs becomes an .ics file.
  EXPECT_EQ(VLMAttachmentUtility::create_attachment_path(source("invite.VCS"), std::nullopt, out), out / "invite.ics");
  EXPECT_EQ(VLMAttachmentUtility::create_attachment_path(text, "renamed.vcs", out), out / "renamed.ics");
  // A name from mail stays one file inside the folder.
  EXPECT_EQ(VLMAttachmentUtility::create_attachment_path(text, "../../escape.txt", out), out / ".._.._escape.txt");

  // A missing source, no folder and an empty folder path each give no value instead of an
  // exception.
  EXPECT_FALSE(VLMAttachmentUtility::create_attachment_path(folder.path() / "missing", std::nullopt, out));
  EXPECT_FALSE(VLMAttachmentUtility::create_attachment_path(text, std::nullopt, std::nullopt));
  EXPECT_FALSE(VLMAttachmentUtility::create_attachment_path(text, std::nullopt, fs::path()));
}

TEST_F(AttachmentFilesTest, LongExcelPathsAreCutAndOthersKept) {
  const fs::path out = destination();
  // The subtraction below is unsigned and would wrap for a folder path over 250 characters. This
  // bound also leaves a stem of more than 50.
  ASSERT_LT(out.string().size(), 200u);
  // The whole path well over 230 characters, the name within the 255 bytes of a file name.
  const std::string long_stem(std::min<std::size_t>(250, 250 - out.string().size()), 'x');
  const fs::path sheet = source("sheet.XLSX");
  // With a folder path of 60 characters the stem has 190, so the whole path is 60 + 1 + 190 + 5 =
  // 256 characters. The cut keeps the first 230 and then adds the extension in lower case, which
  // makes 235.
  const auto cut = VLMAttachmentUtility::create_attachment_path(sheet, long_stem + ".XLSX", out);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->string(), ((out / long_stem).string().substr(0, 230) + ".xlsx"));
  EXPECT_TRUE(fs::exists(*cut));
  // The extension of the requested name decides, not that of the source: the same sheet saved as
  // .pdf keeps its full length.
  const auto pdf = VLMAttachmentUtility::create_attachment_path(sheet, long_stem + ".pdf", out);
  ASSERT_TRUE(pdf);
  EXPECT_EQ(*pdf, out / (long_stem + ".pdf"));
  const auto short_sheet = VLMAttachmentUtility::create_attachment_path(sheet, "Short.XLS", out);
  EXPECT_EQ(*short_sheet, out / "Short.XLS") << "only long paths are changed";

  // A folder longer than the limit keeps the copy inside it.
  fs::path deep = out;
  while (deep.string().size() < 240) deep /= "folder-of-forty-characters-in-its-name--";
  fs::create_directories(deep);
  // The folder alone is past 230 characters, so cutting the path there would end in a parent
  // folder. The name is shortened to its first character instead, and report.xls becomes r.xls.
  const auto inside = VLMAttachmentUtility::create_attachment_path(sheet, "report.xls", deep);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->parent_path(), deep);
  EXPECT_EQ(inside->filename(), "r.xls");
}

TEST_F(AttachmentFilesTest, LocalAttachmentsCopyTheirFileIntoOneOfTheirOwn) {
  const fs::path first = source("picture.png", "first");
  const fs::path second = source("other.png", "second");
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage draft = VLMLocalMessage::create(t);
    draft.set_account(make_message(t).account());
    VLMLocalAttachment attachment = VLMLocalAttachment::create(t);
    attachment.set_message(draft);
    // An empty name becomes "attachment", which has no extension and so gets type 0. The flag true
    // marks an inline attachment, hence external 0, and the passed size is stored as it is.
    VLMAttachmentUtility::populate_local_attachment(attachment, true, "cid-1", 5, "", first);
    EXPECT_EQ(attachment.name(), "attachment");
    EXPECT_EQ(attachment.is_local(), 1);
    EXPECT_EQ(attachment.contentId(), "cid-1");
    EXPECT_EQ(attachment.size(), 5);
    EXPECT_EQ(attachment.external(), 0);
    EXPECT_EQ(attachment.mime(), 0);
    EXPECT_EQ(attachment.downloaded(), 1);
    // The path comes from the record, so this checks that the copy is where later readers will
    // look for it.
    const fs::path path = VLMPathUtility::get_attachment_path(attachment);
    EXPECT_EQ(path.filename(), "attachment");
    EXPECT_EQ(nova::test::read_file(path), "first");

    // Another record of the same name has a file of its own.
    VLMLocalAttachment same_name = VLMLocalAttachment::create(t);
    same_name.set_message(draft);
    VLMAttachmentUtility::populate_local_attachment(same_name, false, "", 6, "", second);
    // Both files are called "attachment", so they can differ only in their folders. Sharing one
    // would let the second copy overwrite the first.
    const fs::path other = VLMPathUtility::get_attachment_path(same_name);
    EXPECT_NE(other, path);
    EXPECT_EQ(other.filename(), "attachment");
    EXPECT_EQ(nova::test::read_file(other), "second");
    EXPECT_EQ(nova::test::read_file(path), "first");
    EXPECT_EQ(same_name.external(), 1);
    // Removal takes the record's own folder along, so the check on the first file's content
    // afterwards matters: it must not reach the neighbour.
    VLMAttachmentUtility::delete_attachment_file(same_name);
    EXPECT_FALSE(fs::exists(other.parent_path())) << "its folder goes with it";
    EXPECT_EQ(nova::test::read_file(path), "first");

    VLMLocalAttachment named = VLMLocalAttachment::create(t);
    named.set_message(draft);
    VLMAttachmentUtility::populate_local_attachment(named, false, "", 6, "Sheet.XLSX", second);
    // The type is taken from the given name Sheet.XLSX, although the copied source is a .png.
    EXPECT_EQ(named.mime(), 9);
  });
}

TEST_F(AttachmentFilesTest, LocalAttachmentFailuresAreLoggedAndLeaveItUndownloaded) {
  nova::test::LogCapture log;
  stack->perform_sync([&](Transaction& t) {
    VLMLocalAttachment attachment = VLMLocalAttachment::create(t);
    attachment.set_message(make_message(t));
    // A source that cannot be copied does not throw. The record stays at downloaded 0, so it does
    // not claim a file that is not there.
    VLMAttachmentUtility::populate_local_attachment(attachment, false, "", 1, "gone.txt", folder.path() / "missing");
    EXPECT_EQ(attachment.downloaded(), 0);
    EXPECT_FALSE(fs::exists(VLMPathUtility::get_attachment_path(attachment)));
    // Without a message no path can be built for the attachment, so this fails even though its
    // source exists.
    VLMLocalAttachment orphan = VLMLocalAttachment::create(t);
    VLMAttachmentUtility::populate_local_attachment(orphan, false, "", 1, "a.txt", source("a.txt"));
    EXPECT_EQ(orphan.downloaded(), 0);
  });
  const std::string text = log.text();
  // The two failures log different details: the path of the source that could not be copied, and
  // the name of the error for the missing message.
  EXPECT_NE(text.find("populate_local_attachment " + (folder.path() / "missing").string()), std::string::npos) << text;
  EXPECT_NE(text.find("populate_local_attachment data_error.missing_message"), std::string::npos) << text;
}

TEST_F(AttachmentFilesTest, DownloadedRecordsCopyAndFilesAreRemoved) {
  nova::test::LogCapture log;
  const fs::path out = destination();
  stack->perform_sync([&](Transaction& t) {
    VLMAttachment attachment = VLMAttachment::create(t);
    attachment.set_message(make_message(t));
    attachment.set_name(std::string("Letter.pdf"));
    EXPECT_FALSE(VLMAttachmentUtility::copy_attachment_to_folder(attachment, out)) << "not downloaded";
    // The text has no padding and must still decode; the copy below reads back as hello.
    ASSERT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(attachment, "aGVsbG8"));
    attachment.set_downloaded(1);
    // Copying needs downloaded set to 1 as well as the file on disk. Either one missing gives no
    // value.
    EXPECT_EQ(VLMAttachmentUtility::copy_attachment_to_folder(attachment, out), out / "Letter.pdf");
    EXPECT_EQ(nova::test::read_file(out / "Letter.pdf"), "hello");
    EXPECT_FALSE(VLMAttachmentUtility::copy_attachment_to_folder(attachment, std::nullopt));

    // The path is taken before the removal, so that the check looks at the place where the file
    // was.
    const fs::path path = VLMPathUtility::get_attachment_path(attachment);
    VLMAttachmentUtility::delete_attachment_file(attachment);
    EXPECT_FALSE(fs::exists(path));
    VLMAttachmentUtility::delete_attachment_file(attachment);  // nothing left to remove: no failure
    EXPECT_FALSE(VLMAttachmentUtility::copy_attachment_to_folder(attachment, out)) << "its file is gone";
    // This must come before the orphan below, whose removal logs this very text.
    EXPECT_EQ(log.text().find("cannot delete_attachment_file"), std::string::npos);

    VLMAttachment orphan = VLMAttachment::create(t);
    VLMAttachmentUtility::delete_attachment_file(orphan);
  });
  EXPECT_NE(log.text().find("cannot delete_attachment_file data_error.missing_message"), std::string::npos);
}

TEST_F(AttachmentFilesTest, ADownloadedInvitationGivesItsFirstEventAndLeavesNoCopy) {
  const nova::test::ServedMessage served(nova::test::read_file(nova::test::fixtures_dir() / "invites" / "single-event.eml"));
  std::optional<nlohmann::json> calendar_part;
  // The callback visits the parts of the served message and keeps the one of type text/calendar.
  // The empty default lets parts without a type pass by.
  served.for_each_part([&](const nlohmann::json& part) {
    if (part.value("mimeType", "") == "text/calendar") calendar_part = part;
  });
  ASSERT_TRUE(calendar_part);
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage message = make_message(t);
    // The record is made from the part's description alone. Its content arrives separately below,
    // as it does with a real download.
    const VLMAttachment invitation =
        VLMAttachmentUtility::attachment_from_part(message, nova::test::part_from_json(*calendar_part), t);
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation.name(), "calendar.vcs");
    EXPECT_FALSE(VLMAttachmentUtility::calendar_events(invitation)) << "not downloaded yet";

    ASSERT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(invitation, *served.attachment_data(*calendar_part)));
    // The file alone is not enough: the events are read only once the record says it is
    // downloaded.
    invitation.set_downloaded(1);
    EXPECT_EQ(invitation.is_calendar(), 1);
    const auto event = VLMAttachmentUtility::calendar_events(invitation);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->UID(), "02e79b96");
    // Reading goes through a copy in the temporary folder, which must be gone again after success
    // as well as after a refusal.
    EXPECT_TRUE(fs::is_empty(temp())) << "the temporary copy is removed";

    // A downloaded file that is not marked as a calendar, or a calendar without an event.
    VLMAttachment pdf = VLMAttachment::create(t);
    pdf.set_message(message);
    pdf.set_name(std::string("a.pdf"));
    ASSERT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(pdf, "QkVHSU46VkNBTEVOREFS"));
    pdf.set_downloaded(1);
    EXPECT_FALSE(VLMAttachmentUtility::calendar_events(pdf));
    VLMAttachment empty = VLMAttachment::create(t);
    empty.set_message(message);
    empty.set_name(std::string("empty.ics"));
    ASSERT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(
        empty, nova::google::base64url_encode("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n")));
    empty.set_downloaded(1);
    // The mark is checked so that the refusal below can come only from the missing event.
    EXPECT_EQ(empty.is_calendar(), 1);
    EXPECT_FALSE(VLMAttachmentUtility::calendar_events(empty));
    EXPECT_TRUE(fs::is_empty(temp()));
  });
}

TEST_F(AttachmentFilesTest, ACalendarTooLargeOrNestedTooDeepIsNotReadButStaysListedAndSaveable) {
  // The text is kept in a variable because its exact size is part of the expected log line.
  const std::string large = large_invitation();
  struct Case {
    const char* name;
    std::string text;
    // The whole log line, which also tells which of the two limits refused the calendar.
    std::string logged;
  } cases[] = {
      {"large.ics", large,
       "Error: Calendar file of " + std::to_string(large.size()) + " bytes is over the limit of 1048576 bytes"},
      // Under the size limit, but 50,001 components deep.
      {"deep.ics", nova::test::nested_calendar(50'000), "Error: Calendar nested deeper than 16 components"},
  };
  // The size has a limit of its own, so a deep calendar over it would no longer show that the
  // depth is checked.
  ASSERT_LT(cases[1].text.size(), VLMConfig::default_calendar_size_limit) << "only its depth refuses it";
  const fs::path out = destination();
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage message = make_message(t);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const VLMAttachment attachment = calendar_attachment(message, c.name, c.text, t);
      {
        // The capture lives only in this block, so it holds what reading the calendar logs and
        // nothing from the listing and saving below.
        VLMFormatLogCapture log;
        EXPECT_FALSE(VLMAttachmentUtility::calendar_events(attachment));
        // Exactly one line is expected, so a refusal reported twice fails as well.
        EXPECT_EQ(log.count(c.logged), 1u) << testing::PrintToString(log.lines());
      }
      EXPECT_TRUE(fs::is_empty(temp())) << "the temporary copy is removed";
      // A refused calendar is still an ordinary attachment of its message, and the user must be
      // able to find it.
      const auto listed = VLMMessageUtility::filter_attachments(message, 0, 1);
      EXPECT_NE(std::find(listed.begin(), listed.end(), attachment), listed.end()) << "still a downloaded attachment";
      const auto saved = VLMAttachmentUtility::copy_attachment_to_folder(attachment, out);
      ASSERT_TRUE(saved);
      // Neither limit applies to saving: the copy is compared with the full text, so a shortened
      // file would fail.
      EXPECT_EQ(nova::test::read_file(*saved), c.text) << "saved whole";
    }
  });
}

TEST_F(AttachmentFilesTest, TheCalendarSizeLimitIsAUserDefaultWithAPositiveValue) {
  // The settings file lies in the test's own folder, so the user's real defaults are not touched.
  nova::UserDefaults defaults(folder.path() / "user-defaults.ini");
  // Stores the value, or removes the key when there is none, then makes the shared configuration
  // read the settings again and returns the limit now in force. That configuration is shared by
  // the process, so each call replaces the limit for the code that follows.
  const auto limit_with = [&](std::optional<std::int64_t> value) {
    if (value) defaults.set_integer(VLMConfig::calendar_size_limit_key, *value);
    else defaults.remove(VLMConfig::calendar_size_limit_key);
    VLMConfig::shared().read_settings(defaults);
    return VLMConfig::shared().calendar_size_limit;
  };
  const std::string small = nova::test::calendar_with_event("SUMMARY:Small\r\n");
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage message = make_message(t);
    const VLMAttachment large = calendar_attachment(message, "large.ics", large_invitation(), t);
    const VLMAttachment invitation = calendar_attachment(message, "small.ics", small, t);

    // Two mebibytes are 2,097,152 bytes, well above the large invitation of a little over
    // 1,048,580.
    EXPECT_EQ(limit_with(2 * 1024 * 1024), 2u * 1024 * 1024);
    const auto event = VLMAttachmentUtility::calendar_events(large);
    ASSERT_TRUE(event) << "read once the limit is raised";
    EXPECT_EQ(event->UID(), "test-1");

    // The limit is inclusive: a file one byte over it is refused, and one of exactly that size is
    // read.
    EXPECT_EQ(limit_with(static_cast<std::int64_t>(small.size()) - 1), small.size() - 1);
    EXPECT_FALSE(VLMAttachmentUtility::calendar_events(invitation));
    EXPECT_EQ(limit_with(static_cast<std::int64_t>(small.size())), small.size());
    EXPECT_TRUE(VLMAttachmentUtility::calendar_events(invitation));

    // No value, or one that is not positive, is the default: never a limit that refuses all.
    for (const std::optional<std::int64_t> value : {std::optional<std::int64_t>(0), std::optional<std::int64_t>(-1),
                                                    std::optional<std::int64_t>()})
      EXPECT_EQ(limit_with(value), VLMConfig::default_calendar_size_limit);
    // The last pass removed the key, so the default is in force again. The invitation that was
    // read under the raised limit is refused, and no changed limit is left for later tests.
    EXPECT_FALSE(VLMAttachmentUtility::calendar_events(large));
  });
}

}  // namespace

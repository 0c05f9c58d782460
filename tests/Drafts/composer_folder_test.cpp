// The composer folder of an open draft: the model made from the draft (recipients, body, copies
// of the attachments with safe, numbered names), the editor page (the template around the body),
// and files and folders the user attaches.
#include "Drafts/DraftsFixture.h"
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Store/Files/VLMPathUtility.h"
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlWalk.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"
#include "support/TextCount.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// Exercises the composer's work on disk: a draft is stored, open() turns it into a model and
// copies its attachments into a folder named after the draft's zguid, and write_render_html puts
// the model's body into a template page in that folder. The paths come from the shared
// configuration, so they have to point into the test folder before a draft is opened, and they are
// put back afterwards. Further tests attach files straight into a folder, write an edited copy
// back to the draft, and check what is refused or left out.
class ComposerFolderTest : public VLMDraftsFixture {
 protected:
  void SetUp() override {
    VLMDraftsFixture::SetUp();
    // The configuration is shared by the whole process, so the old paths are taken before the next
    // lines overwrite them.
    saved_files = VLMConfig::shared().app_file_path;
    saved_composer = VLMConfig::shared().app_html_composer_path;
    VLMConfig::shared().app_file_path = (folder.path() / "Files").string();
    VLMConfig::shared().app_html_composer_path = (folder.path() / "RenderComposer").string();
    // The marker between the div tags is where the body goes. The rest of the page is short enough
    // for tests to compare the written page as one whole string.
    nova::test::write_file(folder.path() / "templates/ComposerMac.html",
                           "<html><body><div id=\"editor\">#####CONTENT#####</div></body></html>");
    // Made after the template is on disk, so the file is there whenever the manager reads it.
    templates = std::make_unique<VLMHtmlManager>(folder.path() / "templates");
  }
  void TearDown() override {
    // Both are optionals, so a path that had no value before the test goes back to having none.
    // Without this, later tests in the process would write into this test's folder.
    VLMConfig::shared().app_file_path = saved_files;
    VLMConfig::shared().app_html_composer_path = saved_composer;
    VLMDraftsFixture::TearDown();
  }

  // A stored attachment of the draft; its file is written when downloaded.
  static void add_attachment(Transaction& t, const VLMLocalMessage& draft, const std::string& name, bool downloaded,
                             bool external = true) {
    VLMLocalAttachment a = VLMLocalAttachment::create(t);
    a.set_message(draft);
    a.set_name(name);
    // The model reports the reverse of this flag: a stored external of 0 is read back as
    // is_internal true.
    a.set_external(external ? 1 : 0);
    a.set_downloaded(downloaded ? 1 : 0);
    // The file is written whatever the downloaded flag says. For an attachment that is not
    // downloaded it is therefore the flag, not a missing file, that keeps it out of the model.
    nova::test::write_file(VLMPathUtility::get_attachment_path(a), "bytes of " + name);
  }

  // Takes an id and looks the draft up in a read of its own, so the model is made from what
  // make_draft stored. Opening also clears old files from the draft's folder.
  std::shared_ptr<VLMComposerProxyMessage> open(ObjectId draft) {
    return stack->perform_read([&](Transaction& t) {
      return VLMComposerProxyMessageUtility::create_composer_message(VLMLocalMessage(t.object(draft)));
    });
  }

  // Must name the same folder as the composer path set in SetUp. A draft's own folder is this path
  // followed by its zguid.
  fs::path composer_root() const { return folder.path() / "RenderComposer"; }

  std::unique_ptr<VLMHtmlManager> templates;
  std::optional<std::string> saved_files, saved_composer;
};

TEST_F(ComposerFolderTest, ModelFromTheDraft) {
  std::string zguid;
  const ObjectId draft = make_draft(1, 1, [&](Transaction& t, VLMLocalMessage& d) {
    d.set_subject(std::string("Hello"));
    d.set_html(std::string("<p>Body</p>"));
    VLMAddress to = VLMAddress::create(t);
    to.set_mail(std::string("to@example.org"));
    to.set_fullName(std::string("To Name"));
    d.add_to_to(to);
    // This recipient has a name but no mail, so it can't be addressed: it is left out of the
    // model's cc and reported in the log.
    VLMAddress mailless = VLMAddress::create(t);
    mailless.set_fullName(std::string("Nobody"));
    d.add_to_cc(mailless);
    VLMAddress reply = VLMAddress::create(t);
    reply.set_mail(std::string("reply@example.org"));
    d.add_to_replyTo(reply);
    zguid = d.zguid();
  });
  // Put in the draft's folder before the draft is opened. Opening has to remove it, or leftovers
  // of an earlier window would mix with the new copies and take their names.
  const fs::path stale = composer_root() / zguid / "stale.txt";
  nova::test::write_file(stale, "from an earlier window");

  nova::test::LogCapture log;
  const auto model = open(draft);
  EXPECT_FALSE(fs::exists(stale));
  // An assertion that stops the test, because the next line dereferences the optional.
  ASSERT_TRUE(model->composer_folder());
  EXPECT_EQ(*model->composer_folder(), composer_root() / zguid);
  ASSERT_EQ(model->to.size(), 1u);
  EXPECT_EQ(model->to.front().mail(), "to@example.org");
  EXPECT_EQ(model->to.front().name(), "To Name");
  EXPECT_TRUE(model->cc.empty());
  ASSERT_EQ(model->reply_to.size(), 1u);
  // The reply address was stored without a name. The model gives an empty name and does not put
  // the mail in its place.
  EXPECT_EQ(model->reply_to.front().name(), "");
  EXPECT_EQ(model->subject(), "Hello");
  EXPECT_EQ(model->html(), "<p>Body</p>");
  EXPECT_NE(log.text().find("create_composer_address missing mail "), std::string::npos);

  // The page lands in the same folder as the attachment copies, which lets the body name an image
  // by its bare file name.
  const fs::path page = VLMComposerProxyMessageUtility::write_render_html(*model, *templates);
  EXPECT_EQ(page, composer_root() / zguid / "composer_render.html");
  EXPECT_EQ(nova::test::read_file(page), "<html><body><div id=\"editor\"><p>Body</p></div></body></html>");
}

TEST_F(ComposerFolderTest, ThePageIsTheTemplateAroundTheTextWhateverTheModelHolds) {
  // One model serves all the cases. Each case replaces its HTML, so nothing of the case before may
  // remain in the page.
  const auto model = open(make_draft());
  const std::string text = "<p>Text</p><div class=\"gmail_signature\">Signed</div>";
  struct Case {
    const char* name;
    std::string html;
  };
  // The same text in three wrappings, all of which must give the same page. From a whole document
  // only the body's content is kept, without title and style; from an editor page only the content
  // of the vlm_editor div. The signature div belongs to the text and stays.
  for (const Case& c : {Case{"the editor's content", text},
                        Case{"a whole document", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>T</title>"
                                                 "<style>p{}</style></head><body>" + text + "</body></html>"},
                        Case{"a whole editor page", "<html><head><title>Composer</title><link rel=\"stylesheet\" "
                                                    "href=\"../Assets/ComposerMac.css\"></head><body class=\"vlm_page\">\n"
                                                    "<div class=\"vlm_editor\" id=\"vlm_editor\" contenteditable=\"true\">" +
                                                        text + "</div>\n</body></html>"}}) {
    SCOPED_TRACE(c.name);
    model->set_html(c.html);
    const std::string page = nova::test::read_file(VLMComposerProxyMessageUtility::write_render_html(*model, *templates));
    EXPECT_EQ(page, "<html><body><div id=\"editor\">" + text + "</div></body></html>");
  }
}

// The body itself contains the marker. If the result of the replacement were searched again, the
// body would be inserted into itself; exactly one marker, the one in the body's own words, has to
// be left.
TEST_F(ComposerFolderTest, TheBodyFillsTheMarkerOnce) {
  const ObjectId draft = make_draft(1, 1, [&](Transaction&, VLMLocalMessage& d) {
    d.set_html(std::string("<p>literal #####CONTENT##### text</p>"));
  });
  const auto model = open(draft);
  const std::string html = nova::test::read_file(VLMComposerProxyMessageUtility::write_render_html(*model, *templates));
  const auto first = html.find("#####CONTENT#####");
  // Stops the test when nothing is found: npos plus one wraps to 0, and the next search would
  // start from the beginning.
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(html.find("#####CONTENT#####", first + 1), std::string::npos);
  EXPECT_NE(html.find("literal #####CONTENT##### text"), std::string::npos);
}

TEST_F(ComposerFolderTest, ASyncedBodyReachesThePageWithoutScripts) {
  const ObjectId draft = make_draft(1, 1, [&](Transaction&, VLMLocalMessage& d) {
    d.set_html(std::string("<html><body onload=\"steal()\"><p>Hi</p><script>steal()</script>"
                           "<img src=\"x.png\" onerror=\"steal()\"></body></html>"));
  });
  const auto model = open(draft);
  const std::string page = nova::test::read_file(VLMComposerProxyMessageUtility::write_render_html(*model, *templates));
  // Checked first, so that an empty page can't pass the three checks for absent text below.
  EXPECT_NE(page.find("Hi"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos) << page;
  EXPECT_EQ(page.find("onload"), std::string::npos) << page;
  EXPECT_EQ(page.find("onerror"), std::string::npos) << page;
}

TEST_F(ComposerFolderTest, StoredAttachmentsAreCopiedUnderSafeFreeNames) {
  std::string zguid;
  const ObjectId draft = make_draft(1, 1, [&](Transaction& t, VLMLocalMessage& d) {
    // Two attachments with the same name, one whose name climbs out of the folder, and one not
    // downloaded. The second is stored as not external, which tells it apart from the first after
    // the renaming.
    add_attachment(t, d, "a.txt", true);
    add_attachment(t, d, "a.txt", true, false);
    add_attachment(t, d, "../../x", true);
    add_attachment(t, d, "late.pdf", false);
    zguid = d.zguid();
  });
  nova::test::LogCapture log;
  const auto model = open(draft);
  const fs::path composer = composer_root() / zguid;
  // Keyed by file name, so two copies under one name would fall together and fail the count below.
  std::map<std::string, bool> names;  // file name -> inline
  for (const VLMComposerAttachment& a : model->attachments()) {
    EXPECT_EQ(a.local_url.parent_path(), composer) << a.local_url;
    EXPECT_TRUE(fs::exists(a.local_url));
    EXPECT_TRUE(a.added_from_start);
    EXPECT_FALSE(a.original_attachment_zguid.empty());
    names[a.local_url.filename().string()] = a.is_internal;
  }
  // Four are stored and three are copied: late.pdf is not downloaded, so it is skipped and logged.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_FALSE(names.at("a.txt"));
  // The first a.txt keeps its name. The second finds it taken and gets _1 before the extension, so
  // the extension still tells the file's type.
  EXPECT_TRUE(names.at("a_1.txt"));
  names.erase("a.txt");
  names.erase("a_1.txt");
  // With the two known names erased, what is left is the copy of "../../x". Its exact name is left
  // open; only the last letter is fixed here, and the loop above has checked that it lies in the
  // composer folder.
  EXPECT_EQ(names.begin()->first.back(), 'x') << names.begin()->first;
  // The draft's folder is RenderComposer/zguid inside the test folder, so "../../x" taken
  // literally would go up two steps and land here.
  EXPECT_FALSE(fs::exists(folder.path() / "x"));
  EXPECT_NE(log.text().find("attachment not dowloaded "), std::string::npos);
}

// Gives an empty map when the archive can't be opened, which the caller's check of the entry count
// then reports.
std::map<std::string, std::uint32_t> zip_entries(const fs::path& archive_path) {
  std::map<std::string, std::uint32_t> entries;  // name -> unix mode
  int code = 0;
  zip_t* archive = zip_open(archive_path.c_str(), ZIP_RDONLY, &code);
  if (!archive) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, i, 0, &system, &attributes);
    // For an entry written on Unix the upper 16 bits of the attributes hold the file mode. A
    // symbolic link with mode 0120777 is stored as 0xA1FF0000, and the shift gives 0xA1FF, which
    // S_ISLNK can test.
    entries[zip_get_name(archive, i, 0)] = attributes >> 16;
  }
  zip_discard(archive);
  return entries;
}

TEST_F(ComposerFolderTest, AttachingFilesAndFolders) {
  const fs::path composer = folder.path() / "composer";
  fs::create_directories(composer);
  const fs::path dir = folder.path() / "dropped/dir";
  nova::test::write_file(dir / "inner.txt", "inner");
  nova::test::write_file(folder.path() / "outside.txt", "secret");
  // The link points outside the attached folder. If it were followed, the text of outside.txt
  // would end up in the archive.
  fs::create_symlink(folder.path() / "outside.txt", dir / "link");

  // The same folder is attached twice, so the second pass relies on the archive of the first:
  // dir.zip is taken by then and the new one becomes dir_1.zip.
  for (const auto& [inline_flag, expected] : {std::pair{false, "dir.zip"}, std::pair{true, "dir_1.zip"}}) {
    SCOPED_TRACE(expected);
    const auto attached = VLMComposerProxyMessageUtility::prepare_attach(dir, inline_flag, composer);
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->local_url, composer / expected);
    EXPECT_EQ(attached->is_internal, inline_flag);
    EXPECT_FALSE(attached->added_from_start);
    // Only an inline attachment gets a content id, since only that kind is referred to from the
    // body. One that is not inline has an empty id.
    EXPECT_EQ(attached->content_id.empty(), !inline_flag);
    const auto entries = zip_entries(attached->local_url);
    // The two entries sit at the top of the archive under their bare names, with no "dir/" before
    // them and no entry for the folder itself.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries.count("inner.txt"));
    ASSERT_TRUE(entries.count("link"));
    EXPECT_TRUE(S_ISLNK(entries.at("link"))) << "a link is stored as a link";
  }
  // Only the archives are placed in the composer folder, with no unpacked copy of the attached
  // folder beside them.
  EXPECT_FALSE(fs::exists(composer / "dir"));

  const auto file = VLMComposerProxyMessageUtility::prepare_attach(folder.path() / "outside.txt", false, composer);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->local_url, composer / "outside.txt");
  EXPECT_EQ(nova::test::read_file(file->local_url), "secret");

  // Both failures, a source that does not exist and a missing destination folder, give an empty
  // result and a log line, not an exception.
  nova::test::LogCapture log;
  EXPECT_FALSE(VLMComposerProxyMessageUtility::prepare_attach(folder.path() / "missing.txt", false, composer));
  EXPECT_NE(log.text().find("prepare_attach copy attachment "), std::string::npos);
  EXPECT_FALSE(VLMComposerProxyMessageUtility::prepare_attach(folder.path() / "outside.txt", false, std::nullopt));
  EXPECT_NE(log.text().find("prepare_attach missing composer_folder"), std::string::npos);
}

TEST_F(ComposerFolderTest, RoundTripDropsAnInlineImageDeletedFromTheBody) {
  std::filesystem::path gone_file;
  const ObjectId draft = make_draft(1, 1, [&](Transaction& t, VLMLocalMessage& d) {
    // The stored body refers to its images by content id. In the opened model the same images are
    // named by their copied files, which is why the test looks for gone.png further down.
    d.set_html(std::string("<p>x<img src=\"cid:kept\"><img src=\"cid:gone\"></p>"));
    for (const char* name : {"kept", "gone"}) {
      add_attachment(t, d, std::string(name) + ".png", true, false);
      d.attachments().back().set_contentId(std::string(name));
    }
    // The path is taken while the attachment is still stored, because the update below deletes the
    // attachment and there would be nothing left to ask.
    for (const VLMAttachment& a : d.attachments())
      if (a.name() == std::string("gone.png")) gone_file = VLMPathUtility::get_attachment_path(a);
  });
  auto model = open(draft);
  ASSERT_EQ(model->attachments().size(), 2u);
  // The edit is made on a copy and saved from there, so the opened model keeps its own HTML.
  auto copy = stack->perform_read([&](Transaction& t) { return model->mutable_copy(t); });
  ASSERT_TRUE(copy);
  std::string body = model->html();
  const auto gone_at = body.find("gone.png");
  ASSERT_NE(gone_at, std::string::npos) << body;
  // Cuts out the whole tag: back from the file name to its "<img", then on to the first ">" after
  // the name, with one added so that the bracket goes too. The tag of kept.png before it is
  // untouched.
  const auto img = body.rfind("<img", gone_at);
  body.erase(img, body.find('>', gone_at) + 1 - img);
  copy->set_html(body);
  // Saving compares the stored attachments with the edited body. An inline image the body no
  // longer shows loses its record and, as checked at the end, its stored file.
  stack->perform_sync([&](Transaction& t) {
    VLMComposerProxyMessageUtility::update_draft(VLMLocalMessage(t.object(draft)), *copy, t);
  });
  stack->perform_read([&](Transaction& t) {
    const VLMLocalMessage d(t.object(draft));
    ASSERT_EQ(d.attachments().size(), 1u);
    EXPECT_EQ(d.attachments().front().name().value_or(""), "kept.png");
    // Saving also turns the page's file name back into a cid: source, so the stored body doesn't
    // depend on the composer folder.
    EXPECT_NE(d.html().value_or("").find("cid:kept"), std::string::npos) << d.html().value_or("");
  });
  EXPECT_FALSE(fs::exists(gone_file));
}

TEST_F(ComposerFolderTest, InlineImagesAreLinkedInTheEditorPageAndNothingTheSenderWroteBecomesMarkup) {
  // The draft's HTML (a forwarded mail's, say) and its inline part's content id; what the editor
  // then holds, "{PID}" standing for the part's page id.
  struct Case {
    const char* what;
    std::string content_id, html, model_html;
  };
  // A source is linked only when its whole value is "cid:" and the content id. With "cid:kept'"
  // and more behind it the value is a different one, so it stays as written, with angle brackets
  // escaped. In the last row &quot; stands for a double quote, so the value does equal the content
  // id; the image is linked, and nothing of the id is copied into the markup.
  const std::vector<Case> cases = {
      {"a source naming the content id", "kept", "<p>x<img src=\"cid:kept\"></p>",
       "<p>x<img src=\"kept.png\" id=\"ATTACH_{PID}\"></p>"},
      {"a body with attributes of its own", "kept", "<body bgcolor=\"#fff\"><img src=\"cid:kept\"></body>",
       "<body bgcolor=\"#fff\"><img src=\"kept.png\" id=\"ATTACH_{PID}\"></body>"},
      {"an apostrophe after the content id", "kept", "<img src=\"cid:kept' onerror=alert(1) z\">",
       "<img src=\"cid:kept' onerror=alert(1) z\">"},
      {"tags after the apostrophe", "kept", "<img src=\"cid:kept'><img src=x onerror=alert(1)>\">",
       "<img src=\"cid:kept'&gt;&lt;img src=x onerror=alert(1)&gt;\">"},
      {"a reference in another attribute", "kept", "<p title=\"cid:kept' onmouseover=alert(1) x\">t</p>",
       "<p title=\"cid:kept' onmouseover=alert(1) x\">t</p>"},
      {"a content id with a double quote", "kept\" onerror=\"alert(1)", "<img src=\"cid:kept&quot; onerror=&quot;alert(1)\">",
       "<img src=\"kept.png\" id=\"ATTACH_{PID}\">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string page_id;
    const ObjectId draft = make_draft(1, 1, [&](Transaction& t, VLMLocalMessage& d) {
      d.set_html(c.html);
      add_attachment(t, d, "kept.png", true, false);
      d.attachments().back().set_contentId(c.content_id);
      // The page id is worked out from the attachment's zguid, which exists only once the
      // attachment is created, so the expected text is completed for each draft.
      page_id = VLMHtmlRenderUtility::page_id(d.attachments().back().zguid());
    });
    const auto model = open(draft);
    std::string expected = c.model_html;
    for (std::size_t at = expected.find("{PID}"); at != std::string::npos; at = expected.find("{PID}"))
      expected.replace(at, 5, page_id);
    EXPECT_EQ(model->html(), expected);

    // The page is parsed again because equal text alone doesn't show how a parser divides it into
    // elements and attributes.
    const nova::html::Document page = nova::html::Document::parse(
        nova::test::read_file(VLMComposerProxyMessageUtility::write_render_html(*model, *templates)));
    std::size_t images = 0;
    nova::html::walk(
        page.root(),
        [&](const nova::html::Node& node) {
          if (node.is_html("img")) ++images;
          // rfind with start 0 returns 0 only for a name that begins with "on", so this demands
          // that no element has an event handler.
          for (const nova::html::Attribute& attribute : node.attributes())
            EXPECT_NE(attribute.name.rfind("on", 0), 0u) << attribute.name << " in " << expected;
          return true;
        },
        [](const nova::html::Node&) {});
    // Escaped tags are not counted on either side. In the row with tags after the apostrophe the
    // expected text holds one "<img" and one "&lt;img", so the parsed page must have exactly one
    // image.
    EXPECT_EQ(images, nova::test::count_of(expected, "<img")) << "no image of the text's making";
  }
}

TEST_F(ComposerFolderTest, ContactsBecomeRecipients) {
  stack->perform_sync([&](Transaction& t) {
    VLMContact with_mail = VLMContact::create(t);
    with_mail.set_mail(std::string("c@example.org"));
    with_mail.set_fullName(std::string("C"));
    const auto address = VLMComposerProxyMessageUtility::create_composer_contact(with_mail);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->mail(), "c@example.org");
    EXPECT_EQ(address->name(), "C");
    // A contact without mail, like the empty contact on the next line, gives no address. Callers
    // have to test the result before they use it.
    EXPECT_FALSE(VLMComposerProxyMessageUtility::create_composer_contact(VLMContact::create(t)));
    EXPECT_FALSE(VLMComposerProxyMessageUtility::create_composer_contact(VLMContact()));
  });
}

TEST_F(ComposerFolderTest, WithoutAFolderNoPage) {
  const auto model = open(make_draft());
  // The model has a composer folder but its copy does not take it over, which makes the copy a
  // model with nowhere to write a page.
  auto copy = stack->perform_read([&](Transaction& t) { return model->mutable_copy(t); });
  ASSERT_TRUE(copy);
  try {
    VLMComposerProxyMessageUtility::write_render_html(*copy, *templates);
    // Reached only when no exception was thrown; without it the test would pass in silence.
    ADD_FAILURE() << "no error";
  } catch (const VLMError& error) {
    EXPECT_TRUE(error.is(render_error::missing_render_path));
  }
}

}  // namespace

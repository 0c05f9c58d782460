// Headers, address chips, message content and inline attachments of the viewer's pages.
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Shadows/VLMAttachmentShadow.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "Viewer/Render/RenderFixture.h"
#include "support/LogCapture.h"

#include "support/TextCount.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nova::data::Transaction;

namespace {

using nova::test::count_of;

// Every header token, each between bars so that a test sees what it became.
const std::string header_tokens =
    "|#FROMX#|#FROMX_HEADER#|#TOX#|#TOX_HEADER#|#CCX#|#CCX_HEADER#|#CCX_HEADER_STYLE#|#TITLEX#|#SNIPPETX#|"
    "#MESSAGEGUID#|icons8-star.svg|#STARRED_OPACITY#|#ATTACHMENTSCOUNTX#|#CAN_TOGGLE#|#FROM_LABEL#|";

using MessageHtmlTest = VLMRenderFixture;

// Renders one message several times with the same tokens and looks for runs of neighbouring values
// between bars, so a value in the wrong place fails as well as a wrong value.
TEST_F(MessageHtmlTest, HeaderFillsChipsSubjectStarAndCounts) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t);
    VLMThread thread = make_thread(t, account, 1, {});
    VLMMessage message = thread.messages().front();
    // An empty address stands for a message without a sender.
    message.set_from(VLMAddress());
    message.set_subject(std::string("<b>x</b>"));
    message.set_starred(1);
    // Neither attachment has a stored file. Both are counted all the same, the inline one and the
    // listed one, which gives the 2 expected below.
    add_attachment(t, message, "inline.png", 0, std::nullopt);
    add_attachment(t, message, "listed.pdf", 1, std::nullopt);

    std::string header = VLMHtmlRenderUtility::render_header(message, header_tokens, false, true);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // header begins with two bars.
    EXPECT_EQ(header.rfind("||", 0), 0u) << "no sender: empty #FROMX# and #FROMX_HEADER#: " << header;
    // The three bars enclose the two empty Cc values; the style that follows hides the row.
    EXPECT_NE(header.find("|||display:none;|"), std::string::npos) << "no Cc";
    EXPECT_NE(header.find("|&lt;b&gt;x&lt;/b&gt;|"), std::string::npos);
    EXPECT_EQ(header.find("<b>"), std::string::npos);
    // In token order: the selected star, its full opacity, two attachments, 1 for a header that
    // can toggle, and the From label.
    EXPECT_NE(header.find("|icons8-star-selected.svg|opacity: 1|2|1|From|"), std::string::npos) << header;
    EXPECT_NE(header.find("|" + message.zguid() + "|"), std::string::npos);

    message.set_starred(0);
    header = VLMHtmlRenderUtility::render_header(message, header_tokens, false, false);
    // Two inputs changed: the star is off, which gives the plain icon at opacity 0.2, and the last
    // argument is false, which turns the toggle value into 0. The count stays 2.
    EXPECT_NE(header.find("|icons8-star.svg|opacity: 0.2|2|0|"), std::string::npos);

    // The thread table fills only the thread-level tokens.
    header = VLMHtmlRenderUtility::render_header(message, header_tokens, true, true);
    EXPECT_NE(header.find("|#MESSAGEGUID#|icons8-star.svg|#STARRED_OPACITY#|#ATTACHMENTSCOUNTX#|#CAN_TOGGLE#|"),
              std::string::npos);

    // With one Cc address the hiding style must be gone, and the chip shows the name without the
    // mail.
    message.add_to_cc(make_address(t, std::string("Carol"), std::string("carol@example.org")));
    header = VLMHtmlRenderUtility::render_header(message, "#CCX_HEADER_STYLE#|#CCX_HEADER#", false, false);
    EXPECT_EQ(header.find("display:none;"), std::string::npos);
    EXPECT_NE(header.find(">Carol<"), std::string::npos) << "Cc chips of the expanded header are short";

    // The failure line is reached only when nothing was thrown, so a silent return fails the test
    // too.
    try {
      VLMHtmlRenderUtility::render_header(VLMMessage(), header_tokens, false, false);
      ADD_FAILURE() << "a missing message must fail";
    } catch (const VLMError& e) {
      EXPECT_TRUE(e.is(data_error::missing_message));
    }
  });
}

TEST_F(MessageHtmlTest, AddressChipsInShortAndFullForm) {
  stack->perform_sync([&](Transaction& t) {
    struct Case {
      std::optional<std::string> name, mail;
      const char* short_form;
      const char* full_form;
    };
    // A name of blanks counts as no name, so the mail takes its place in the short form. With
    // neither part the short form says Unknown and the full form is empty. The last row covers the
    // five characters that must be escaped in both forms.
    for (const Case& c : {Case{"Ann", "ann@example.org", "Ann", "Ann &lt;ann@example.org&gt;"},
                          Case{"   ", "ann@example.org", "ann@example.org", "&lt;ann@example.org&gt;"},
                          Case{std::nullopt, "ann@example.org", "ann@example.org", "&lt;ann@example.org&gt;"},
                          Case{std::nullopt, std::nullopt, "Unknown", ""},
                          Case{"<script>\"'&", std::nullopt, "&lt;script&gt;&quot;&#39;&amp;", "&lt;script&gt;&quot;&#39;&amp;"}}) {
      VLMAddress address = make_address(t, c.name, c.mail);
      EXPECT_EQ(VLMHtmlRenderUtility::address_chips({address}, "[#ADDRESS#]", true), std::string("[") + c.short_form + "]");
      EXPECT_EQ(VLMHtmlRenderUtility::address_chips({address}, "[#ADDRESS#]", false), std::string("[") + c.full_form + "]");
    }
    VLMAddress a = make_address(t, std::string("A"), std::nullopt), b = make_address(t, std::string("B"), std::nullopt);
    // The template is repeated once for each address, in order and with nothing between. Its own
    // angle brackets stay as they are; only the values put into it are escaped.
    EXPECT_EQ(VLMHtmlRenderUtility::address_chips({a, b}, "<#ADDRESS#:#ADDRESSGUID#>", true),
              "<A:" + a.zguid() + "><B:" + b.zguid() + ">");
    // No addresses means no chips, even for a template without tokens.
    EXPECT_EQ(VLMHtmlRenderUtility::address_chips({}, "x", true), "");
  });
}

// Builds one message up step by step and renders it after each step: text only, then HTML with
// unlisted parts, then listed attachments, and last a message whose attachment has no path.
TEST_F(MessageHtmlTest, ContentShowsTextWithoutHtmlAndTilesOnlyListedAttachments) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t);
    VLMMessage message = make_thread(t, account, 1, {}).messages().front();
    const std::string page_folder = (render() / "page").string();
    // With an empty HTML body the text is shown instead. It is escaped and its line break becomes
    // a br element, so "line <1>" cannot turn into a tag.
    message.set_html(std::string());
    message.set_text(std::string("line <1>\nline 2"));
    VLMHtmlRenderResult content = VLMHtmlRenderUtility::message_content(message, page_folder, false, true, false);
    EXPECT_NE(content.html.find("line &lt;1&gt;<br>line 2"), std::string::npos) << content.html;
    EXPECT_FALSE(content.has_quote);

    message.set_html(std::string("<p>hello</p>"));
    VLMAttachment inline_part = add_attachment(t, message, "inline-part.bin", 0, std::string("x"));
    // Only the value 1 makes a listed attachment and 0 an inline one. A part with 2 is neither, so
    // its page id must not appear at all.
    VLMAttachment odd = add_attachment(t, message, "odd-flag.bin", 2, std::string("x"));
    content = VLMHtmlRenderUtility::message_content(message, page_folder, false, false, false);
    // The unreferenced inline part comes as the linking's image tile, not as a listed tile.
    EXPECT_EQ(count_of(content.html, "<a class=\"vlm_attachment"), 1u) << content.html;
    EXPECT_NE(content.html.find("id=\"ATTACH_" + VLMHtmlRenderUtility::page_id(inline_part.zguid()) + "\""), std::string::npos);
    EXPECT_EQ(content.html.find(VLMHtmlRenderUtility::page_id(odd.zguid())), std::string::npos);

    // An image without a stored file: its tile exists but shows the spinner as its source.
    VLMAttachment pending = add_attachment(t, message, "later.png", 1, std::nullopt);
    pending.set_is_image(1);
    VLMAttachment pdf = add_attachment(t, message, "a#b c.pdf", 1, std::string("%PDF"));
    pdf.set_is_pdf(1);
    VLMAttachment doc = add_attachment(t, message, "notes.txt", 1, std::string("notes"));
    content = VLMHtmlRenderUtility::message_content(message, page_folder, false, false, false);
    // The three image tiles are the unreferenced inline part, the pending image and the PDF. The
    // text file gets a tile with its name and link, but no image.
    EXPECT_EQ(count_of(content.html, "vlm_image_attachment\""), 3u) << content.html;
    EXPECT_NE(content.html.find("src=\"../Assets/spinner.gif\""), std::string::npos) << "not downloaded yet";
    // In the page's source the # and the blank are percent-encoded, since a bare # would begin a
    // fragment and cut the name short. The copy on disk, checked next, keeps the plain name.
    const std::string pdf_source = VLMHtmlRenderUtility::page_id(pdf.zguid()) + "/a%23b%20c.pdf";
    EXPECT_NE(content.html.find("src=\"" + pdf_source + "\""), std::string::npos) << content.html;
    EXPECT_TRUE(fs::exists(fs::path(page_folder) / VLMHtmlRenderUtility::page_id(pdf.zguid()) / "a#b c.pdf"));
    EXPECT_NE(content.html.find("href=\"" + VLMHtmlRenderUtility::attachment_link(doc.zguid()) + "\""), std::string::npos);
    EXPECT_NE(content.html.find(">notes.txt<"), std::string::npos);

    // A listed attachment whose path cannot be built ends the content with that error.
    VLMMessage orphan = VLMMessage::create(t);
    // This message has no account, and the path of its attachment cannot be built without one. The
    // error must come through to the caller instead of a page that lacks the tile.
    orphan.set_html(std::string("<p>x</p>"));
    VLMAttachment stray = VLMAttachment::create(t);
    stray.set_message(orphan);
    stray.set_external(1);
    try {
      VLMHtmlRenderUtility::message_content(orphan, page_folder, false, false, false);
      ADD_FAILURE() << "the path failure must end the content";
    } catch (const VLMError& e) {
      EXPECT_TRUE(e.is(data_error::missing_account));
    }
  });
}

TEST_F(MessageHtmlTest, AttachmentLinkIsBase64OfTheZguid) {
  // The two bytes of "ab" fill only three base64 characters, so one equals sign pads the link to
  // YWI=.
  EXPECT_EQ(VLMHtmlRenderUtility::attachment_link("ab"), "novaattachment://YWI=");
  // Dashes become underscores; the page id serves both in element ids and as the name of the
  // attachment's folder.
  EXPECT_EQ(VLMHtmlRenderUtility::page_id("a-b-c"), "a_b_c");
}

TEST_F(MessageHtmlTest, InlineReferencesAreLinkedOnceAndMissingFilesShowTheSpinner) {
  // Created before the rendering, so that the message about the missing file is captured.
  nova::test::LogCapture logs;
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t);
    VLMMessage message = make_thread(t, account, 1, {}).messages().front();
    const std::string folder_text = (render() / "page").string();
    VLMAttachment logo = add_attachment(t, message, "logo.png", 0, std::string("png"));
    logo.set_contentId(std::string("logo@x"));
    // This part gets no content id, so the reference to it can only match by its file name.
    VLMAttachment single = add_attachment(t, message, "single.png", 0, std::string("png"));
    const std::string logo_id = VLMHtmlRenderUtility::page_id(logo.zguid());
    const std::string single_id = VLMHtmlRenderUtility::page_id(single.zguid());
    // Three references for two parts: the logo by content id twice, and the other part by file
    // name in single quotes.
    const std::string html = "<img src=\"cid:logo@x\"><img src='cid:single.png'><img src=\"cid:logo@x\">";

    std::string linked = VLMHtmlRenderUtility::link_internal_attachments(html, folder_text, {logo, single}, true, true,
                                                                         vlm_attachment_layout::page_folders);
    EXPECT_NE(linked.find("src=\"" + logo_id + "/logo.png\" id=\"ATTACH_" + logo_id + "\""), std::string::npos) << linked;
    // A single-quoted source is linked too; the page is written out again, with double quotes.
    EXPECT_NE(linked.find("src=\"" + single_id + "/single.png\" id=\"ATTACH_" + single_id + "\""), std::string::npos);
    // The logo's second reference keeps its cid source, so one is left of the two. Linking both
    // would put the same element id on the page twice.
    EXPECT_EQ(count_of(linked, "cid:logo@x\""), 1u) << "only the first reference is linked";
    EXPECT_TRUE(fs::exists(render() / "page" / logo_id / "logo.png"));

    // Not downloaded yet (file copied all the same), and missing.
    logo.set_downloaded(0);
    VLMAttachment gone = add_attachment(t, message, "gone.png", 0, std::nullopt);
    gone.set_contentId(std::string("gone"));
    linked = VLMHtmlRenderUtility::link_internal_attachments("<img src=\"cid:logo@x\"><img src=\"cid:gone\">", folder_text,
                                                             {logo, gone}, true, true, vlm_attachment_layout::page_folders);
    EXPECT_EQ(count_of(linked, "src=\"../Assets/spinner.gif\" id=\"ATTACH_"), 2u) << linked;
    EXPECT_NE(logs.text().find("missing internal attachment "), std::string::npos);

    // Unreferenced: a tile in the viewer, nothing in the composer, never for text parts.
    VLMAttachment extra = add_attachment(t, message, "extra.png", 0, std::string("png"));
    VLMAttachment text_part = add_attachment(t, message, "part.txt", 0, std::string("text"));
    // The type is what keeps this part from becoming a tile; otherwise it is as unreferenced as
    // the picture beside it, and the count of one tile shows the difference.
    text_part.set_uti(std::string("text.plain"));
    linked = VLMHtmlRenderUtility::link_internal_attachments("<p>x</p>", folder_text, {extra, text_part}, true, true,
                                                             vlm_attachment_layout::page_folders);
    EXPECT_EQ(count_of(linked, "vlm_image_attachment\""), 1u) << linked;
    EXPECT_NE(linked.find("id=\"ATTACH_" + VLMHtmlRenderUtility::page_id(extra.zguid()) + "\""), std::string::npos);
    // With both flags off, the HTML comes back exactly as given, without tiles for either part.
    EXPECT_EQ(VLMHtmlRenderUtility::link_internal_attachments("<p>x</p>", folder_text, {extra, text_part}, false, false),
              "<p>x</p>");
  });
}

// Gives two messages an inline picture with the same file name and the same content id, so only a
// folder for each attachment keeps one copy from replacing the other.
TEST_F(MessageHtmlTest, CopiesStayInsideThePageFolderOneFolderPerAttachment) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t);
    VLMThread thread = make_thread(t, account, 2, {});
    const fs::path page = render() / "page";
    std::vector<VLMAttachment> images;
    int n = 0;
    for (const VLMMessage& message : thread.messages()) {
      // The content is numbered in the order of the messages, so the first image holds "picture 1"
      // and the second "picture 2". A mixed-up copy shows in the text.
      VLMAttachment image = add_attachment(t, message, "image001.png", 0, "picture " + std::to_string(++n));
      image.set_contentId(std::string("image001.png@01"));
      images.push_back(image);
    }
    // The name tries to climb out of its folder. It is added last, after the two pictures, so the
    // loop below that compares the first two copies does not reach it.
    VLMAttachment escaping = add_attachment(t, thread.messages().front(), "../../x.png", 0, std::string("x"));
    images.push_back(escaping);
    VLMHtmlRenderUtility::link_internal_attachments("<img src=\"cid:image001.png@01\">", page.string(), images, true, true,
                                                    vlm_attachment_layout::page_folders);
    for (std::size_t i = 0; i < 2; ++i)
      EXPECT_EQ(nova::test::read_file(page / VLMHtmlRenderUtility::page_id(images[i].zguid()) / "image001.png"),
                "picture " + std::to_string(i + 1));
    // Each slash becomes an underscore, so the whole name is one file name inside the attachment's
    // own folder.
    EXPECT_TRUE(fs::exists(page / VLMHtmlRenderUtility::page_id(escaping.zguid()) / ".._.._x.png"));
    // Taken as a path from the attachment's folder, the name would climb past the page folder and
    // land in the render folder. From the page folder it would land one level higher, which the
    // next check covers.
    EXPECT_FALSE(fs::exists(render() / "x.png"));
    EXPECT_FALSE(fs::exists(folder.path() / "x.png"));
  });
}

TEST_F(MessageHtmlTest, CopyOfAnAttachmentFollowsItsSource) {
  nova::test::LogCapture logs;
  const fs::path source = folder.path() / "stored.png";
  nova::test::write_file(source, "first");
  // A shadow filled in by hand is enough here: the copy needs only the id, the name and the path,
  // so the test works without a transaction.
  VLMAttachmentShadow shadow;
  shadow.zguid = "z-1";
  shadow.name = "shown.png";
  shadow.path = source.string();
  const std::string page = (render() / "page").string();
  // The folder comes from the id, with z-1 turned into z_1, and the file name from the shadow's
  // name, not from the stored file's.
  const fs::path copy = fs::path(page) / "z_1" / "shown.png";

  EXPECT_TRUE(VLMHtmlRenderUtility::copy_image_attach(shadow, page));
  EXPECT_EQ(nova::test::read_file(copy), "first");
  // The new content differs in length as well, 14 bytes against 5, so the change can be seen from
  // the size even if both writes carry the same time.
  nova::test::write_file(source, "second, longer");
  EXPECT_TRUE(VLMHtmlRenderUtility::copy_image_attach(shadow, page));
  EXPECT_EQ(nova::test::read_file(copy), "second, longer") << "a changed source replaces the copy";

  // A source that does not exist is reported by the return value and in the log, not by an
  // exception.
  shadow.path = (folder.path() / "absent.png").string();
  EXPECT_FALSE(VLMHtmlRenderUtility::copy_image_attach(shadow, page));
  EXPECT_NE(logs.text().find("mssing external attachment "), std::string::npos);
}

}  // namespace

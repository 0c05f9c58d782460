// The img elements of an HTML body that name a picture's file, pointed at its content id.
#include "Formats/Mime/VLMMimeUtility.h"
#include "Formats/support/DraftFixture.h"
#include "Platform/Html/HtmlDocument.h"
#include "support/LogCapture.h"

using nova::data::Transaction;
using nova::html::Document;

namespace {

// Document::parse supplies html, head and body around a bare fragment, so an expected page needs
// that shell even when the input had none.
std::string wrapped(const std::string& body) { return "<html><head></head><body>" + body + "</body></html>"; }

class InlineImageLinksTest : public VLMDraftFixture {
 protected:
  // The pairs of pictures "pic.png" (content id "c1") and "other.png" ("c2") of a message.
  std::vector<VLMMimeAttachment> pictures(Transaction& t, const VLMMessage& message) {
    return {VLMMimeAttachment(attachment(t, message, "pic.png", 0, "c1", png_bytes)),
            VLMMimeAttachment(attachment(t, message, "other.png", 0, "c2", png_bytes))};
  }
  // Parses a new page on each call, so links made by one call cannot affect the next.
  static std::string linked(const std::string& html, const std::vector<VLMMimeAttachment>& attachments) {
    Document page = Document::parse(html);
    return VLMMimeUtility::link_attachments_to_html(page, attachments);
  }
};

TEST_F(InlineImageLinksTest, AnImgNamingTheFileByNameOrPathIsLinked) {
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage message = make_message(t);
    const std::vector<VLMMimeAttachment> records = pictures(t, message);
    const std::string path = *records[0].file_path;
    // The src cases below are built from this path, so it has to be the one the store gives for
    // the record.
    ASSERT_EQ(path, VLMPathUtility::get_attachment_path(records[0].vlm_attach).string());
    struct Case {
      std::string src;
      bool linked;
    };
    // A src matches as the bare name or the whole path, each with or without the VUDO_ASSET_KEY/
    // prefix. The comparison respects case and does not normalise, so "PIC.png" and "./pic.png"
    // stay unlinked.
    const Case cases[] = {
        {"VUDO_ASSET_KEY/pic.png", true}, {"pic.png", true},  {path, true},
        {"VUDO_ASSET_KEY/" + path, true}, {"PIC.png", false}, {"VUDO_ASSET_KEY/PIC.PNG", false},
        {"./pic.png", false},             {"cid:c1", false},  {"", false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.src);
      const std::string img = "<img src=\"" + c.src + "\">";
      EXPECT_EQ(linked(img, {records[0]}), wrapped(c.linked ? "<img src=\"cid:c1\">" : img));
      // Parsed again because this check needs the src as written: find_attachment must give the
      // same yes or no as linking did.
      Document page = Document::parse(img);
      EXPECT_EQ(VLMMimeUtility::find_attachment(page, path), c.linked);
    }
  });
}

TEST_F(InlineImageLinksTest, EachRecordLinksTheFirstImgOnlyAndIncompleteOnesAreSkipped) {
  nova::test::LogCapture log;
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage message = make_message(t);
    std::vector<VLMMimeAttachment> records = pictures(t, message);
    // The first record takes the first pic.png and leaves the second one alone. The second record
    // passes over the img that already says cid:c2 and links other.png.
    EXPECT_EQ(linked("<img src=pic.png><img src=pic.png><img src=\"cid:c2\"><img src=other.png>", records),
              wrapped("<img src=\"cid:c1\"><img src=\"pic.png\"><img src=\"cid:c2\"><img src=\"cid:c2\">"));

    VLMMimeAttachment no_id(attachment(t, message, "a.png", 0, std::nullopt, png_bytes));
    VLMMimeAttachment no_name(attachment(t, message, "b.png", 0, "cb", png_bytes));
    // Cleared on the VLMMimeAttachment after it was made from a complete record, so it lacks just
    // the field its warning names.
    no_name.file_name.reset();
    VLMMimeAttachment no_path(attachment(t, message, "c.png", 0, "cc", png_bytes));
    no_path.file_path.reset();
    // The incomplete records stand before and between the complete ones, so a loop that stopped at
    // the first bad one would leave pic.png or other.png unlinked.
    const std::vector<VLMMimeAttachment> mixed = {no_id, records[0], no_name, no_path, records[1]};
    EXPECT_EQ(linked("<img src=a.png><img src=b.png><img src=c.png><img src=pic.png><img src=other.png>", mixed),
              wrapped("<img src=\"a.png\"><img src=\"b.png\"><img src=\"c.png\"><img src=\"cid:c1\">"
                      "<img src=\"cid:c2\">"));
  });
  // The log covers both calls above. The first had complete records, so one warning of each kind
  // must come from the mixed list.
  const std::string text = log.text();
  for (const char* warning : {"link_attachments_to_html missing contentID", "link_attachments_to_html missing file_name",
                              "link_attachments_to_html missing file_path"}) {
    std::size_t count = 0;
    for (std::size_t at = text.find(warning); at != std::string::npos; at = text.find(warning, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << warning << "\n" << text;
  }
}

TEST_F(InlineImageLinksTest, APageWithoutImgsComesBackSerialised) {
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage message = make_message(t);
    EXPECT_EQ(linked("<P>text &amp; more", pictures(t, message)), wrapped("<p>text &amp; more</p>"));
    // An empty list still returns the page, with the open p closed by the parser.
    EXPECT_EQ(linked("<p>x", {}), wrapped("<p>x</p>"));
    Document page = Document::parse("<p>x");
    EXPECT_FALSE(VLMMimeUtility::find_attachment(page, "/files/pic.png"));
  });
}

TEST_F(InlineImageLinksTest, FindAttachmentLooksForTheNameOrTheWholePath) {
  // The first src holds the prefix and a name, the second a whole path. The third img has no src
  // and must be passed over.
  Document page = Document::parse(
      "<img src=\"VUDO_ASSET_KEY/pasted.png\"><img src=\"/home/ann/Files/report.png\"><img alt=nosrc>");
  // The folder differs, but the last component "pasted.png" behind the prefix is enough for a
  // match.
  EXPECT_TRUE(VLMMimeUtility::find_attachment(page, "/somewhere/else/pasted.png"));
  EXPECT_TRUE(VLMMimeUtility::find_attachment(page, "pasted.png"));
  EXPECT_TRUE(VLMMimeUtility::find_attachment(page, "/home/ann/Files/report.png"));
  EXPECT_FALSE(VLMMimeUtility::find_attachment(page, "/other/report.png")) << "a path names its own file only";
  EXPECT_FALSE(VLMMimeUtility::find_attachment(page, "/x/Pasted.png"));
  EXPECT_FALSE(VLMMimeUtility::find_attachment(page, "missing.png"));

  const std::vector<nova::html::Node*> images = page.select("img");
  // "x" matches no img, so the hit comes from the prefix joined to "pasted.png". With an empty
  // prefix the same names find nothing, because the src still carries VUDO_ASSET_KEY/.
  EXPECT_EQ(VLMMimeUtility::find_img_element(images, "VUDO_ASSET_KEY/", "x", "pasted.png"), images[0]);
  EXPECT_EQ(VLMMimeUtility::find_img_element(images, "", "x", "pasted.png"), nullptr);
  EXPECT_EQ(VLMMimeUtility::find_img_element({}, "VUDO_ASSET_KEY/", "pasted.png", "pasted.png"), nullptr);
}

}  // namespace

// Inline images linked in a thread page when the sender wrote both the image's "cid:" source and
// the part's content id (or file name): whatever quotes, markup or entities they hold, the page
// gains no handler and no element, the linked image alone gets our id, and the message's HTML in
// the page is still what the sanitizer writes.
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlSanitizer.h"
#include "Platform/Html/HtmlSerializer.h"
#include "Platform/Html/HtmlWalk.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "Viewer/Render/RenderFixture.h"
#include "Viewer/Render/VLMThreadMacWebDetailDataOperation.h"
#include "support/SanitizedHtmlCheck.h"
#include "support/TestPaths.h"
#include "support/TextCount.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nova::data::Transaction;
using nova::html::Document;
using nova::html::Node;

namespace {

// An inline part of the message: its file name and content id.
struct Part {
  std::string name;
  std::optional<std::string> content_id;
};

// A message's block as the page holds it, parsed as a browser parses the page.
struct Block {
  std::string body;                     // the message's HTML: the content without our styles and tiles
  std::vector<std::string> tile_ids;    // the ids of the images of our tiles
  std::vector<std::string> linked_ids;  // the ids of the message's own images that are ours
};

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The names of the elements of body content, in document order.
std::vector<std::string> element_names(const std::string& html) {
  std::vector<std::string> names;
  Document page = Document::parse(html);
  nova::html::walk(
      *page.body(),
      [&](const Node& node) {
        if (node.is_element() && !node.is_html("body")) names.push_back(node.name());
        return true;
      },
      [](const Node&) {});
  return names;
}

class CidReferencesTest : public VLMRenderFixture {
 protected:
  // The block of the only message of a thread page whose body is `html`, with the inline parts
  // (each with a stored file); `page_ids` gets the parts' page ids.
  Block render_block(const std::string& html, const std::vector<Part>& parts, std::vector<std::string>& page_ids) {
    VLMThreadMacWebDetailDataOperation op;
    std::string zguid;
    page_ids.clear();
    stack->perform_sync([&](Transaction& t) {
      VLMAccount account = make_account(t);
      VLMFolder inbox = make_folder(t, account, folder_type::inbox, "INBOX");
      VLMThread thread = make_thread(t, account, 1, {inbox});
      VLMMessage message = thread.messages().front();
      message.set_html(html);
      for (const Part& part : parts) {
        VLMAttachment attachment = add_attachment(t, message, part.name, 0, std::string("png bytes"));
        attachment.set_contentId(part.content_id);
        attachment.set_is_image(1);
        page_ids.push_back(VLMHtmlRenderUtility::page_id(attachment.zguid()));
      }
      zguid = message.zguid();
      op.threads = {VLMShadowRef<VLMThread>(thread)};
      op.current_folder = VLMShadowRef<VLMFolder>(inbox);
    });
    VLMRenderResultRef result = stack->perform_read([&](Transaction& t) { return op.render_threads(op.threads, t); });
    EXPECT_TRUE(result->url) << (result->error ? result->error->text() : "");
    Document page = Document::parse(nova::test::read_file(result->url.value_or("")));
    Node* content = page.select_first("#vlm_content_" + zguid);
    EXPECT_NE(content, nullptr);
    Block block;
    if (!content) return block;
    for (const Node* child : content->children()) {
      if (child->is_html("style")) continue;
      const std::optional<std::string> classes = child->attribute("class");
      if (child->is_html("a") && classes && classes->find("vlm_image_attachment") != std::string::npos) {
        for (const Node* part : child->children())
          if (part->is_html("img")) block.tile_ids.push_back(part->attribute("id").value_or(""));
        continue;
      }
      block.body += nova::html::outer_html(*child);
    }
    Document body = Document::parse(block.body);
    for (Node* image : body.select("img"))
      if (const auto id = image->attribute("id"); id && id->rfind("ATTACH_", 0) == 0) block.linked_ids.push_back(*id);
    return block;
  }
};

// What the sender wrote, and what the page then holds: `expected` with "{PID}" for the part's
// page id, or nothing when the message's HTML stays as the sanitizer wrote it (the part then
// shows as a tile).
struct Case {
  const char* what;
  Part part;
  std::string html;
  std::optional<std::string> expected;
};

TEST_F(CidReferencesTest, WhatASenderWritesInSourcesAndContentIdsNeverBecomesMarkup) {
  const std::vector<Case> cases = {
      // Honest mail, as it has always been linked.
      {"a source naming the content id", {"logo.png", "logo@x"}, "<p>Hi</p><img src=\"cid:logo@x\">",
       "<p>Hi</p><img src=\"{PID}/logo.png\" id=\"ATTACH_{PID}\">"},
      {"a single-quoted source naming the file", {"logo.png", "other@x"}, "<img src='cid:logo.png'>",
       "<img src=\"{PID}/logo.png\" id=\"ATTACH_{PID}\">"},
      {"only the first of two references", {"logo.png", "logo@x"}, "<img src=\"cid:logo@x\"><img src=\"cid:logo@x\">",
       "<img src=\"{PID}/logo.png\" id=\"ATTACH_{PID}\"><img src=\"cid:logo@x\">"},
      {"no reference", {"logo.png", "logo@x"}, "<p>Hi</p>", std::nullopt},
      {"a file name with a blank and #", {"a b#1.png", "ab@x"}, "<img src=\"cid:ab@x\">",
       "<img src=\"{PID}/a%20b%231.png\" id=\"ATTACH_{PID}\">"},

      // The content id ends where the source's quote would be.
      {"an apostrophe after the content id", {"logo.png", "logo"},
       "<img src=\"cid:logo' onerror=alert(1) z\">", std::nullopt},
      {"an apostrophe written as an entity", {"logo.png", "logo"},
       "<img src=\"cid:logo&#39; onerror=alert(1) z\">", std::nullopt},
      {"an apostrophe after the file name", {"logo.png", std::nullopt},
       "<img src=\"cid:logo.png' onload=alert(1) z\">", std::nullopt},
      {"tags after the apostrophe", {"logo.png", "logo"},
       "<img src=\"cid:logo'><img src=x onerror=alert(1)>\">", std::nullopt},
      {"blanks in the content id", {"logo.png", "my logo"},
       "<img src=\"cid:my logo' onmouseover=alert(1) x\">", std::nullopt},
      {"a reference in another element's attribute", {"logo.png", "logo"},
       "<p title=\"cid:logo' onmouseover=alert(1) x\">t</p>", std::nullopt},
      {"a reference in a data attribute", {"logo.png", "logo"},
       "<span data-x=\"cid:logo' style=x onclick=alert(1) \">s</span>", std::nullopt},
      // Another attribute holds the reference first: the image that names the part is linked.
      {"the content id as another attribute's value", {"logo.png", "logo"},
       "<img alt=\"cid:logo\" src=\"https://example.org/p.png\"><img src=\"cid:logo\">",
       "<img alt=\"cid:logo\" src=\"https://example.org/p.png\"><img src=\"{PID}/logo.png\" id=\"ATTACH_{PID}\">"},
      // A content id that holds quotes or markup names its image exactly as the browser reads the
      // source; the source is then ours alone.
      {"a content id with a double quote", {"logo.png", "logo\" onerror=\"alert(1)"},
       "<img src=\"cid:logo&quot; onerror=&quot;alert(1)\">", "<img src=\"{PID}/logo.png\" id=\"ATTACH_{PID}\">"},
      {"a content id with tags", {"logo.png", "x'><img src=y onerror=alert(1)>"},
       "<img src=\"cid:x'&gt;&lt;img src=y onerror=alert(1)&gt;\">", "<img src=\"{PID}/logo.png\" id=\"ATTACH_{PID}\">"},
      {"a content id with an entity", {"logo.png", "a&b"}, "<img src=\"cid:a&amp;b\">",
       "<img src=\"{PID}/logo.png\" id=\"ATTACH_{PID}\">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> ids;
    const Block block = render_block(c.html, {c.part}, ids);
    ASSERT_EQ(ids.size(), 1u);
    const std::string id = "ATTACH_" + ids[0];
    const std::string sanitized = nova::html::sanitize(c.html, nova::html::SanitizerPolicy{});

    if (c.expected) {
      std::string expected = *c.expected;
      replace_all(expected, "{PID}", ids[0]);
      EXPECT_EQ(block.body, expected);
      EXPECT_EQ(block.linked_ids, std::vector<std::string>{id});
      EXPECT_TRUE(block.tile_ids.empty());
    } else {
      EXPECT_EQ(block.body, sanitized) << "the message's HTML stays as the sanitizer wrote it";
      EXPECT_TRUE(block.linked_ids.empty());
      EXPECT_EQ(block.tile_ids, std::vector<std::string>{id}) << "the unreferenced part shows as a tile";
    }
    // No element the sanitizer did not write, and the body (without our id) is its own output.
    EXPECT_EQ(element_names(block.body), element_names(sanitized));
    std::string without_ours = block.body;
    replace_all(without_ours, " id=\"" + id + "\"", "");
    EXPECT_EQ(nova::test::sanitizer_violations(without_ours), std::vector<std::string>{}) << block.body;
  }
}

TEST_F(CidReferencesTest, TheHostileVectorLeavesItsImagesInert) {
  const std::string html =
      nova::test::read_file(nova::test::fixtures_dir() / "hostile-mail" / "cid-quote-splice.html");
  std::vector<std::string> ids;
  const Block block = render_block(html, {{"logo.png", "logo@hostile"}, {"banner.png", "banner@hostile"}}, ids);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(block.body, nova::html::sanitize(html, nova::html::SanitizerPolicy{}));
  EXPECT_EQ(block.tile_ids, (std::vector<std::string>{"ATTACH_" + ids[0], "ATTACH_" + ids[1]}));
  EXPECT_EQ(nova::test::sanitizer_violations(block.body), std::vector<std::string>{}) << block.body;
  EXPECT_NE(Document::parse(block.body).text().find("Kept: images named by content ids that hold quotes."),
            std::string::npos);
}

}  // namespace

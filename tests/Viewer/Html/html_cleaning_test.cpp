/*
 * Checks how VLMHtmlRenderUtility turns the raw HTML of a mail into markup that can be shown. The
 * mails go through clean_html, whose flags decide what becomes of quotes and signatures, or
 * through remove_scripts, which leaves quotes in place. Both end in the same sanitizer and share
 * two fallbacks: input that is not UTF-8 or is nested too deeply comes back as escaped text, with
 * a line in the log. The nesting bound is read from the shared VLMConfig object, so a test that
 * changes it has to put it back.
 */
#include "Core/Config/VLMConfig.h"
#include "Platform/Html/HtmlDocument.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The style and title are there to be dropped: the expected strings hold neither, so a head that
// leaked into the output would fail the exact comparisons.
std::string body_of(const std::string& inner) { return "<html><head><style>p{color:red}</style><title>T</title></head><body>" + inner + "</body></html>"; }

std::string text_of(const std::string& html) { return nova::html::Document::parse(html).text(); }

TEST(HtmlCleaning, CleansScriptsHeadQuotesAndSignatures) {
  const std::string quote = "<div class=\"gmail_quote\">earlier text</div>";
  const std::string signature = "<div class=\"gmail_signature\">-- Ann</div>";
  struct Case {
    const char* name;
    std::string html;
    bool conversation, show_only_quote;
    std::string expected;
    bool has_quote;
  };
  // In a conversation the quote and signature are cut out; a single message keeps its quote. With
  // show_only_quote the matched elements are all that is left, in the order of the selectors and
  // not of the mail: reply, quote, signature gives signature, quote. Each selector takes its first
  // match, so of two gmail_quote divs the second stays. In the last case the div is found by its
  // name attribute yet comes out without it, so matching has to happen before sanitizing.
  const Case cases[] = {
      {"two scripts and an image", body_of("<script>a()</script><img src=\"cid:1\"><script src=x></script>"), true,
       false, "<img src=\"cid:1\">", false},
      {"one message of a thread: scripts and head only", body_of("<p>reply</p>" + quote + "<script>a()</script>"),
       false, false, "<p>reply</p>" + quote, false},
      {"a quote and a signature in a conversation", body_of("<p>reply</p>" + quote + signature), true, false,
       "<p>reply</p>", true},
      {"only the quote: signature then quote", body_of("<p>reply</p>" + quote + signature), true, true,
       signature + quote, true},
      {"only the quote of a single message", body_of("<p>reply</p>" + quote), false, true, quote, true},
      {"only the quote, with none", body_of("<p>reply</p>"), true, true, "", false},
      {"three cite blockquotes: the first goes",
       body_of("<blockquote type=\"cite\">one</blockquote><blockquote type=\"CITE\">two</blockquote>"
               "<blockquote type=\"cite\">three</blockquote>"),
       true, false, "<blockquote type=\"CITE\">two</blockquote><blockquote type=\"cite\">three</blockquote>", true},
      {"a plain blockquote stays", body_of("<blockquote>plain</blockquote>"), true, false,
       "<blockquote>plain</blockquote>", false},
      {"one element per selector", body_of(quote + "<div class=\"gmail_quote\">second</div>"), true, false,
       "<div class=\"gmail_quote\">second</div>", true},
      {"every selector of the table",
       body_of("<div class=\"velmora_on\">v</div><div id=\"AppleMailSignature\">a</div><div id=\"CanarySig\">c</div>"
               "<div name=\"messageSignatureSection\">m</div><p>kept</p>"),
       true, true,
       "<div class=\"velmora_on\">v</div><div id=\"AppleMailSignature\">a</div><div id=\"CanarySig\">c</div><div>m</div>",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VLMCleanedHtml cleaned = VLMHtmlRenderUtility::clean_html(c.html, c.conversation, c.show_only_quote, false);
    EXPECT_EQ(cleaned.html, c.expected);
    // has_quote tells whether a selector was applied and matched, not whether the mail holds a
    // quote: the single message of a thread keeps its quote and expects false.
    EXPECT_EQ(cleaned.has_quote, c.has_quote);
  }
}

TEST(HtmlCleaning, RemovingScriptsKeepsQuotesAndTheRestOfTheMail) {
  const std::string html = body_of("<p>reply</p><script>a()</script><div class=\"gmail_quote\">q</div><img src=\"cid:1\">");
  // The quote stays here, though clean_html would take the same div out of a conversation.
  EXPECT_EQ(VLMHtmlRenderUtility::remove_scripts(html, false), "<p>reply</p><div class=\"gmail_quote\">q</div><img src=\"cid:1\">");
}

TEST(HtmlCleaning, BothEndInTheSanitizerWithTheRendersRemoteFlag) {
  const std::string html = body_of(
      "<a href=\"javascript:x()\" onclick=\"y()\">link</a><iframe src=\"http://e.org/\"></iframe>"
      "<div style=\"background: url(http://e.org/b.png); color: red\">styled</div>");
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote);
    // Without remote content just the background declaration goes, because it holds a remote url;
    // the colour beside it stays. The script link, the click handler and the iframe go under
    // either flag.
    const std::string styled = remote ? "<div style=\"background: url(http://e.org/b.png); color: red\">styled</div>"
                                      : "<div style=\"color: red\">styled</div>";
    EXPECT_EQ(VLMHtmlRenderUtility::remove_scripts(html, remote), "<a>link</a>" + styled);
    EXPECT_EQ(VLMHtmlRenderUtility::clean_html(html, true, false, remote).html, "<a>link</a>" + styled);
  }
}

TEST(HtmlCleaning, TextThatIsNotUtf8ComesBackEscaped) {
  nova::test::LogCapture log;
  // The byte E9 starts a three-byte sequence in UTF-8, but a plain "<" follows it, so the text
  // cannot be decoded.
  const std::string html = "<p onclick=\"x()\">caf\xE9</p>";
  const VLMCleanedHtml cleaned = VLMHtmlRenderUtility::clean_html(html, true, true, false);
  // The bad byte becomes U+FFFD, written EF BF BD, and the whole input is escaped. show_only_quote
  // is true in this call and still does not empty the result, because the fallback looks for no
  // quote.
  EXPECT_EQ(cleaned.html, "&lt;p onclick=&quot;x()&quot;&gt;caf\xEF\xBF\xBD&lt;/p&gt;");
  EXPECT_FALSE(cleaned.has_quote);
  EXPECT_EQ(VLMHtmlRenderUtility::remove_scripts(html, false), cleaned.html);
  // Parsing the result gives back the source of the mail as plain text, which shows that the
  // escaping covered every tag.
  EXPECT_EQ(text_of(cleaned.html), "<p onclick=\"x()\">caf\xEF\xBF\xBD</p>") << "no markup survives";
  const std::string lines = log.text();
  EXPECT_NE(lines.find("generating html html is not UTF-8"), std::string::npos) << lines;
}

std::string nested(int depth, const std::string& inside) {
  std::string html;
  for (int i = 0; i < depth; ++i) html += "<div>";
  html += inside;
  for (int i = 0; i < depth; ++i) html += "</div>";
  return html;
}

// Mail nested deeper than the html_max_nesting setting (which would hold the parser for
// minutes) is shown as its text, escaped, after a note; mail nested up to it as written.
TEST(HtmlCleaning, MailNestedDeeperThanTheSettingShowsItsTextAfterANote) {
  const std::string note =
      "<p class=\"vlm_message_note\">This message nests its formatting too deeply to be shown as written; here "
      "is its text.</p>";
  const std::string inside =
      "<p>Hello <b>Sam</b> &amp; co</p><script>a()</script><img src=x onerror=y()><div class=\"gmail_quote\">q</div>";
  // The end of the paragraph becomes a line break, and the script and the image add nothing. The
  // ampersand is escaped again, since this text is put into a page.
  const std::string text = "Hello Sam &amp; co<br>q";
  const std::size_t bound = VLMConfig::shared().html_max_nesting;
  // The depths below are worked out for a bound of 512, so with another default the test stops
  // here and does not fail confusingly later.
  ASSERT_EQ(bound, 512u);
  struct Case {
    const char* name;
    int depth;
    bool as_written;
  };
  // The divs, a p and a b: 512 deep, then 513.
  for (const Case& c : {Case{"at the bound", 510, true}, Case{"past it", 511, false}, Case{"far past it", 100'000, false}}) {
    SCOPED_TRACE(c.name);
    nova::test::LogCapture log;
    const std::string html = nested(c.depth, inside);
    for (const bool show_only_quote : {false, true}) {
      const VLMCleanedHtml cleaned = VLMHtmlRenderUtility::clean_html(html, true, show_only_quote, false);
      if (c.as_written) {
        EXPECT_EQ(cleaned.html.find("vlm_message_note"), std::string::npos);
        // The quote view is recognised by the quote's div and the full view by the bold tag, which
        // is markup that the text fallback would have lost.
        EXPECT_NE(cleaned.html.find(show_only_quote ? "<div class=\"gmail_quote\">q</div>" : "<b>Sam</b>"),
                  std::string::npos);
        EXPECT_TRUE(cleaned.has_quote);
      } else {
        // The fallback ignores show_only_quote: both turns give the note and the full text, the
        // quote's "q" included.
        EXPECT_EQ(cleaned.html, note + text);
        EXPECT_FALSE(cleaned.has_quote);
      }
    }
    const std::string scripts_removed = VLMHtmlRenderUtility::remove_scripts(html, false);
    if (c.as_written) {
      EXPECT_NE(scripts_removed.find("<b>Sam</b>"), std::string::npos);
      // Looked at after all three calls for this depth, so neither clean_html nor remove_scripts
      // may have logged the fallback.
      EXPECT_EQ(log.text().find("generating html"), std::string::npos);
    } else {
      EXPECT_EQ(scripts_removed, note + text);
      EXPECT_NE(log.text().find("generating html html nests elements more than 512 deep"), std::string::npos)
          << log.text();
    }
  }
}

TEST(HtmlCleaning, TheNestingBoundIsTheSetting) {
  VLMConfig& config = VLMConfig::shared();
  const std::size_t kept = config.html_max_nesting;
  // With a bound of 20, 19 divs and a paragraph are 20 deep and pass; 21 divs and a paragraph are
  // 22 deep and do not.
  config.html_max_nesting = 20;
  const std::string shallow = VLMHtmlRenderUtility::remove_scripts(nested(19, "<p>x</p>"), false);
  const std::string deep = VLMHtmlRenderUtility::remove_scripts(nested(21, "<p>x</p>"), false);
  // The config object is shared by the process, and the test above expects to find 512 in it.
  config.html_max_nesting = kept;
  EXPECT_EQ(shallow.find("vlm_message_note"), std::string::npos);
  EXPECT_NE(deep.find("vlm_message_note"), std::string::npos);
  // Adding 4 steps over the closing p tag of the note, so what is compared is the text after it.
  EXPECT_EQ(deep.substr(deep.find("</p>") + 4), "x");
}

}  // namespace

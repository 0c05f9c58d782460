// The bodies of new messages, replies, forwards, re-opened drafts and custom messages: exact
// structure, the clean-up of the quoted source, and what a hostile source leaves active.
#include "Drafts/DraftsFixture.h"
#include "Drafts/Body/VLMDraftHtmlUtility.h"
#include "Drafts/Body/VLMDraftSignatureUtility.h"
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlWalk.h"
#include "Platform/System/UserDefaults.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"
#include "support/TextCount.h"
#include "support/UnbuildableHtml.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

namespace {

using Date = nova::data::Date;

// Builds draft bodies with VLMDraftHtmlUtility and compares them, mostly as exact strings, with
// HTML put together by the small helpers here. render() fills a content bag for Ann inside a
// transaction and joins it into a body; reply_to() does the same with a source message in the bag.
// The signature stored in SetUp reaches the bag through Ann's account, so it appears in bodies
// whose test never mentions it. The later tests feed hostile, broken or oversized sources and
// parse the result again to look for anything that could still run.
const std::string signature_html = "<b>Ann</b>";
const std::string sig = "<div class=\"gmail_signature\"><b>Ann</b></div>";
// Without a signature to show, the block is still written, only empty. Tests compare with this and
// not with a missing block.
const std::string no_sig = "<div class=\"gmail_signature\"></div>";

std::string container(const std::string& content) {
  return "<div class=\"nova_container_class\"><div class=\"nova_content_class\">" + content + "</div></div>";
}

// The attributes follow the space after "<div". With none the tag is "<div >", and attributes that
// bring their own leading space make two spaces; exact comparisons depend on both.
std::string quote(const std::string& body_attributes, const std::string& content) {
  return "<blockquote type=\"cite\" class=\"blockquote_class\"><div " + body_attributes + ">" + container(content) +
         "</div></blockquote>";
}

// Takes the date and time text from the same formatters as the body, so the comparison holds in
// whatever way they write a date. The name and mail go in unescaped, so this helper suits only
// values without markup characters.
std::string attribution(Date when, const std::string& name, const std::string& mail) {
  // The formatters take a time point of the system clock, so the stored date is first cast to that
  // clock's precision.
  const auto at = std::chrono::time_point_cast<std::chrono::system_clock::duration>(when);
  return "<br/><p class=\"nova_reply_on_div\">On " +
         VLMDraftHtmlUtility::attribution_date_formatter().string_from_date(at) + " at " +
         VLMDraftHtmlUtility::attribution_time_formatter().string_from_date(at) + ", " + name + "(<a href=\"mailto:" +
         mail + "\">" + mail + "</a>) wrote";
}

// The source message of a reply or forward.
struct Source {
  // The html is what gets quoted when there is any. The text takes its place when the html is
  // missing or an empty string.
  std::optional<std::string> html, text;
  std::optional<std::string> from_name, from_mail;
  std::optional<Date> date;
};

class DraftBodyTest : public VLMDraftsFixture {
 protected:
  void SetUp() override {
    VLMDraftsFixture::SetUp();
    stack->perform_sync([&](Transaction& t) {
      VLMSignature signature = VLMSignature::create(t);
      signature.set_signHtml(signature_html);
      // The line break and the angle brackets are there for the plain style, where this text has
      // to be turned into HTML.
      signature.set_signText(std::string("Ann\nLee <ann>"));
      signature.set_signDefault(1);
      signature.set_account(ann(t));
    });
  }

  // The body of that type for Ann, the bag changed by `more` inside the transaction.
  std::string render(composer_type type, const std::function<void(Transaction&, VLMComposerContentBag&)>& more = nullptr) {
    // `more` runs after the type is set and before the body is joined, in the same transaction. A
    // test can therefore change the sender or the signature in the bag and see the change in the
    // body.
    return stack->perform_sync([&](Transaction& t) {
      VLMComposerContentBag bag = VLMComposerContentBag::init(ann(t));
      bag.composer_typex = type;
      if (more) more(t, bag);
      return VLMDraftHtmlUtility::join_lines_html(bag);
    });
  }

  std::string reply_to(const Source& source, composer_type type = composer_type::reply) {
    return render(type, [&](Transaction& t, VLMComposerContentBag& bag) {
      VLMMessage message = VLMMessage::create(t);
      // With neither name nor mail no address is made, so the message has no sender at all. That
      // is a different case from a sender whose name is missing.
      if (source.from_mail || source.from_name) {
        VLMAddress from = VLMAddress::create(t);
        if (source.from_mail) from.set_mail(*source.from_mail);
        if (source.from_name) from.set_fullName(*source.from_name);
        message.set_from(from);
      }
      message.set_date(source.date);
      bag.reply_message = message;
      // The content to quote is set on the bag, not on the message. The message supplies only the
      // sender and the date of the attribution.
      bag.html = source.html;
      bag.text = source.text;
    });
  }

  // A fixed date, so that a dated source and one that falls back to the current time give
  // different attributions.
  const Date sent_at = nova::data::date_from_stored(1'718'450'000'000'000LL);
};

TEST_F(DraftBodyTest, ANewMessageIsTwoLineBreaksAndTheSignatureBlock) {
  EXPECT_EQ(render(composer_type::new_message), "<br><br/> " + sig + "<br/>");
  EXPECT_EQ(render(composer_type::url), "<br><br/> " + sig + "<br/>");
  // The markdown style leaves the signature block empty even though Ann has a default signature.
  EXPECT_EQ(render(composer_type::new_message,
                   [](Transaction&, VLMComposerContentBag& bag) { bag.composer_stylex = composer_style::markdown; }),
            "<br><br/> " + no_sig + "<br/>");
  // The plain style uses the signature's text form: the line break becomes <br> and the angle
  // brackets are escaped, so <ann> is shown and not read as a tag.
  EXPECT_EQ(render(composer_type::new_message,
                   [](Transaction&, VLMComposerContentBag& bag) { bag.composer_stylex = composer_style::plain; }),
            "<br><br/> <div class=\"gmail_signature\">Ann<br>Lee &lt;ann&gt;</div><br/>");
  // Turning signatures off on the account outweighs the stored default signature. An empty
  // signature in the bag, in the check after this one, has the same effect.
  EXPECT_EQ(render(composer_type::new_message,
                   [](Transaction&, VLMComposerContentBag& bag) { bag.sender.set_useSignature(0); }),
            "<br><br/> " + no_sig + "<br/>");
  EXPECT_EQ(render(composer_type::new_message,
                   [](Transaction&, VLMComposerContentBag& bag) { bag.signature = VLMSignature(); }),
            "<br><br/> " + no_sig + "<br/>");
}

TEST_F(DraftBodyTest, AReplyOrForwardQuotesTheCleanedSourceUnderTheSignatureAndAttribution) {
  // Each part of this source meets one step of the clean-up. The doctype, title and style have to
  // go, the header tag is dropped but its word Top stays, and the unquoted image source comes back
  // in quotes.
  const Source source{
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Title</title><style>p{color:red}</style></head>"
      "<body bgcolor=\"#ffffff\" dir=\"ltr\"><header>Top</header><p>Hi <img src=cid:part1.abc></p>"
      "<p><img src=\"cid:quoted\"></p></body></html>",
      std::nullopt, "Bob Stone", "bob@x.org", sent_at};
  // The attributes of the source's body move to the div inside the blockquote, so the quoted mail
  // keeps its background and direction without a second body element.
  const std::string expected =
      "<br>" + sig + "<br/>" + attribution(sent_at, "Bob Stone", "bob@x.org") +
      quote(" bgcolor=\"#ffffff\" dir=\"ltr\"",
            "Top<p>Hi <img src=\"cid:part1.abc\"></p><p><img src=\"cid:quoted\"></p>");
  // All three types must give the same body, so this function is not where a forward differs from
  // a reply.
  for (composer_type type : {composer_type::reply, composer_type::reply_all, composer_type::forward})
    EXPECT_EQ(reply_to(source, type), expected) << raw_value(type);
}

TEST_F(DraftBodyTest, WhatTheSourceLacksGivesNowAnEmptySenderOrEmptyContainers) {
  struct Case {
    const char* what;
    Source source;
    std::string name, mail, quoted;
    bool dated;
  };
  // Each row leaves out one part of the source. A sender without a name has the mail in both
  // places, while no sender leaves both empty but keeps the attribution line. Text is escaped and
  // broken into lines, so "a < b", a line break and "c" become "a &lt; b<br>c". With nothing to
  // quote, the empty containers are still written.
  const Case cases[] = {
      {"no date", {"<p>x</p>", std::nullopt, "Bob", "bob@x.org", std::nullopt}, "Bob", "bob@x.org", quote("", "<p>x</p>"),
       false},
      {"no sender", {"<p>x</p>", std::nullopt, std::nullopt, std::nullopt, sent_at}, "", "", quote("", "<p>x</p>"), true},
      {"a sender without name", {"<p>x</p>", std::nullopt, std::nullopt, "bob@x.org", sent_at}, "bob@x.org",
       "bob@x.org", quote("", "<p>x</p>"), true},
      {"text only", {std::nullopt, "a < b\nc", "Bob", "bob@x.org", sent_at}, "Bob", "bob@x.org",
       quote("", "a &lt; b<br>c"), true},
      {"empty html, text", {"", "line", "Bob", "bob@x.org", sent_at}, "Bob", "bob@x.org", quote("", "line"), true},
      {"neither html nor text", {std::nullopt, std::nullopt, "Bob", "bob@x.org", sent_at}, "Bob", "bob@x.org",
       quote("", ""), true},
  };
  for (const Case& c : cases) {
    // For an undated source the attribution is expected to show the current time.
    const Date when = c.dated ? sent_at : now();
    EXPECT_EQ(reply_to(c.source), "<br>" + sig + "<br/>" + attribution(when, c.name, c.mail) + c.quoted) << c.what;
  }
}

TEST_F(DraftBodyTest, AnInitialTextTakesThePlaceOfAttributionAndQuote) {
  EXPECT_EQ(render(composer_type::forward,
                   [](Transaction&, VLMComposerContentBag& bag) {
                     // The html is set as well, to show that the initial text wins over it. The
                     // signature still comes first.
                     bag.initial_text = "<p>See below</p>";
                     bag.html = "<p>ignored</p>";
                   }),
            "<br>" + sig + "<br/><p>See below</p>");
}

TEST_F(DraftBodyTest, EditorMailToAndCustomBodies) {
  const std::string draft_html = "<p>Draft</p>" + sig + "<p><img src=\"VUDO_ASSET_KEY/logo.png\"></p>";
  // A re-opened draft comes back as it was stored, with no line breaks and no second signature
  // added, since its HTML already holds both.
  EXPECT_EQ(render(composer_type::editor, [&](Transaction&, VLMComposerContentBag& bag) { bag.html = draft_html; }),
            draft_html);
  // A Windows line end counts as one break and gives a single <br>.
  EXPECT_EQ(render(composer_type::editor, [&](Transaction&, VLMComposerContentBag& bag) { bag.text = "one\r\ntwo"; }),
            "one<br>two");
  // The content of a mail-to link gets the containers but neither blockquote nor attribution, as
  // nobody is being quoted.
  EXPECT_EQ(render(composer_type::mail_to, [&](Transaction&, VLMComposerContentBag& bag) { bag.html = "<p>m</p>"; }),
            "<br>" + sig + "<br/>" + container("<p>m</p>"));
  // Custom HTML replaces the signature too. Without it, as the next check shows, the body falls
  // back to the signature alone.
  EXPECT_EQ(render(composer_type::custom,
                   [&](Transaction&, VLMComposerContentBag& bag) { bag.custom_html = "<p>Logs attached</p>"; }),
            "<br><p>Logs attached</p>");
  EXPECT_EQ(render(composer_type::custom), "<br>" + sig + "<br/>");
}

TEST_F(DraftBodyTest, HeightsTargetsAndBrokenSourcesAreRepaired) {
  struct Case {
    const char* what;
    std::string html;
    std::vector<std::string> present, absent;
  };
  // Each row names fragments that must survive as well as those that must go, so a clean-up that
  // threw away the whole element would fail. In the first row the height leaves the style while
  // the colour beside it stays.
  const Case cases[] = {
      {"fixed heights", "<table height=\"100%\"><tr><td style=\"height:100%;color:red\">x</td></tr></table>",
       {"<td", "color", ">x<"}, {"height"}},
      {"min heights", "<div style=\"min-height:10px\">y</div>", {"y"}, {"min-height"}},
      {"blank targets", "<a href=\"https://x.org/\" target=\"_blank\">x</a>", {"href=\"https://x.org/\""}, {"target"}},
      {"a leading blank in an image source", "<img src=\"%20https://x.org/a.png\">", {"src=\"https://x.org/a.png\""},
       {"%20"}},
  };
  for (const Case& c : cases) {
    const std::string cleaned = VLMDraftHtmlUtility::clean_html(std::nullopt, c.html, true);
    for (const std::string& part : c.present) EXPECT_NE(cleaned.find(part), std::string::npos) << c.what << ": " << cleaned;
    for (const std::string& part : c.absent) EXPECT_EQ(cleaned.find(part), std::string::npos) << c.what << ": " << cleaned;
  }
}

TEST_F(DraftBodyTest, TheDoubledImageHostIsRepairedOnlyWhenSet) {
  // The settings are read from a file in the test folder, so the result doesn't depend on what the
  // machine has stored.
  nova::UserDefaults defaults(folder / "defaults.ini");
  const std::string doubled = "<img src=\"https://img.example.nethttps://img.example.net/a.png\">";
  // With no host set the source passes through unchanged.
  EXPECT_EQ(VLMDraftHtmlUtility::clean_html(std::nullopt, doubled, true, defaults), doubled);
  defaults.set_string(VLMDraftHtmlUtility::image_host_key, "img.example.net");
  EXPECT_EQ(VLMDraftHtmlUtility::clean_html(std::nullopt, doubled, true, defaults),
            "<img src=\"https://img.example.net/a.png\">");
  // The host stands here three times. All repeats have to shrink to one, so taking away a single
  // repeat is not enough.
  const std::string tripled = "<img src=\"https://img.example.nethttps://img.example.nethttps://img.example.net/b.png\">";
  EXPECT_EQ(VLMDraftHtmlUtility::clean_html(std::nullopt, tripled, true, defaults),
            "<img src=\"https://img.example.net/b.png\">");
}

// What of the page could run or reach out: script-capable elements, event handlers and
// javascript: addresses.
std::vector<std::string> active_content(const std::string& body) {
  std::vector<std::string> found;
  // The body is judged as a parsed tree, so markup that was escaped into text is not counted as an
  // element.
  const nova::html::Document page = nova::html::Document::parse(body);
  nova::html::walk(
      page.root(),
      [&](const nova::html::Node& node) {
        if (!node.is_element()) return true;
        for (const char* name : {"script", "iframe", "object", "embed", "form", "input", "base", "meta", "svg", "style"})
          if (node.name() == name) found.push_back("element " + node.name());
        for (const nova::html::Attribute& attribute : node.attributes()) {
          // The value is compared in lower case and without blanks and control characters, because
          // browsers ignore tabs and line breaks inside an address. "jav&#x09;ascript:" is parsed
          // to a tab in the middle of the word and is still recognised here.
          std::string value;
          for (char c : attribute.value)
            if (static_cast<unsigned char>(c) > 0x20) value += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          if (attribute.name.rfind("on", 0) == 0) found.push_back("handler " + attribute.name);
          // Only attributes that hold an address are looked at. The same words in a title, for
          // example, are plain text and are not reported.
          const bool address = attribute.name == "href" || attribute.name == "src" || attribute.name == "action" ||
                               attribute.name == "formaction" || attribute.name == "background" ||
                               attribute.name == "data" || attribute.name == "poster";
          if (address && value.rfind("javascript:", 0) == 0) found.push_back("script address in " + attribute.name);
        }
        return true;
      },
      [](const nova::html::Node&) {});
  return found;
}

TEST_F(DraftBodyTest, AHostileSourceLeavesNothingActiveInTheBody) {
  struct Case {
    const char* what;
    Source source;
    const char* kept;  // a text of the source that stays, as text
  };
  // Each row also names something that must remain, so an empty body can't pass. The repaired link
  // shows why the order matters: its address begins with 3D and a quote, and only the removal of
  // that prefix would bring out a javascript: address, so addresses have to be judged after the
  // repair. Sender names and text mail are not stripped but escaped, and their markup stays
  // readable as text.
  const Case cases[] = {
      {"script", {"<script>alert(1)</script><p>x</p>", {}, "Bob", "b@x.org", sent_at}, "<p>x</p>"},
      {"event handlers", {"<img src=x onerror=alert(1)><p onclick=\"go()\">y</p>", {}, "Bob", "b@x.org", sent_at}, "y"},
      {"frames", {"<iframe src=\"https://evil.example/\"></iframe>z", {}, "Bob", "b@x.org", sent_at}, "z"},
      {"script links", {"<a href=\"javascript:alert(1)\">a</a><a href=\"jav&#x09;ascript:alert(2)\">b</a>", {}, "Bob",
                        "b@x.org", sent_at}, "b</a>"},
      {"a repaired link", {"<a href=\"3D&quot;javascript:alert(1)&quot;\">r</a>", {}, "Bob", "b@x.org", sent_at}, "r"},
      {"body handlers", {"<body onload=\"alert(1)\" bgcolor=\"#fff\"><p>w</p></body>", {}, "Bob", "b@x.org", sent_at},
       "bgcolor=\"#fff\""},
      {"objects and forms",
       {"<object data=\"x\"></object><embed src=\"x\"><form action=\"https://evil.example/\"><input name=\"q\"></form>"
        "<base href=\"https://evil.example/\"><meta http-equiv=\"refresh\" content=\"0;url=javascript:alert(1)\">v",
        {}, "Bob", "b@x.org", sent_at},
       "v"},
      {"a sender name with markup",
       {"<p>n</p>", {}, "x\"><img src=x onerror=alert(1)>", "a\"><script>alert(1)</script>@x.org", sent_at},
       "x&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
      {"a text mail with markup", {{}, "<script>alert(1)</script>\n<b>bold</b>", "Bob", "b@x.org", sent_at},
       "&lt;script&gt;alert(1)&lt;/script&gt;<br>&lt;b&gt;bold&lt;/b&gt;"},
  };
  for (const Case& c : cases) {
    const std::string body = reply_to(c.source);
    // Compared with an empty list instead of tested for emptiness, so that a failure prints what
    // was found.
    EXPECT_EQ(active_content(body), std::vector<std::string>()) << c.what << ": " << body;
    EXPECT_NE(body.find(c.kept), std::string::npos) << c.what << ": " << body;
  }
}

TEST_F(DraftBodyTest, EveryHostileMailQuotedLeavesNothingActive) {
  // Counts the mails that were really quoted. Without the check at the end, a folder with no .html
  // file in it would pass having tested nothing.
  std::size_t quoted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(nova::test::fixtures_dir() / "hostile-mail")) {
    if (entry.path().extension() != ".html") continue;
    const Source source{nova::test::read_file(entry.path()), std::nullopt, "Bob", "b@x.org", sent_at};
    const std::string body = reply_to(source);
    EXPECT_EQ(active_content(body), std::vector<std::string>()) << entry.path().filename() << ": " << body;
    ++quoted;
  }
  EXPECT_GT(quoted, 0u);
}

// Mail nested deeper than the html_max_nesting setting (which would hold the parser for minutes)
// and mail that gumbo cannot build (it would abort the process) are quoted as their text, as the
// viewer shows them. The mail that cannot be built is quoted in a child process each, so that an
// abort fails its case.
TEST_F(DraftBodyTest, AReplyQuotesTheTextOfMailTheParserRefuses) {
  const std::string words = "<p>Dear Sam,</p><p>the <b>plans</b> &amp; the map</p>";
  // The words sit in the middle of 100,000 nested divs, so they are found only if the text is
  // gathered from the full depth.
  std::string deep;
  for (int i = 0; i < 100'000; ++i) deep += "<div>";
  deep += words;
  for (int i = 0; i < 100'000; ++i) deep += "</div>";
  const std::string body = reply_to(Source{deep, std::nullopt, "Bob", "b@x.org", sent_at});
  // Expected is the mail's text: the two paragraphs become lines parted by <br>, the bold tag is
  // gone, and the ampersand is escaped again.
  EXPECT_NE(body.find(quote("", "Dear Sam,<br>the plans &amp; the map")), std::string::npos) << body;
  // The body's own frame has four divs, one around the signature and three in the quote. Any
  // larger number would mean that the source's nesting got through.
  EXPECT_LT(nova::test::count_of(body, "<div"), 10u);

  // In this style the child starts the test program anew and runs this test again up to the
  // statement, instead of going on from a fork of a process that may have several threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const nova::test::UnbuildableHtml& mail : nova::test::unbuildable_html()) {
    SCOPED_TRACE(mail.name);
    const Source source{"<p>Dear Sam,</p>" + mail.html, std::nullopt, "Bob", "b@x.org", sent_at};
    // The statement has to end the child itself with code 0; an abort, another code or a plain
    // return fails the case. What it changes stays in the child.
    EXPECT_EXIT(
        {
          const std::string quoted = reply_to(source);
          nova::test::ended_well(quoted.find("Dear Sam,") != std::string::npos && quoted.find("<svg") == std::string::npos && quoted.find("<math") == std::string::npos,
                                 quoted);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(DraftBodyTest, ASignatureFromTheServerIsSanitisedAndATextOneEscaped) {
  const std::string html = render(composer_type::new_message, [](Transaction&, VLMComposerContentBag& bag) {
    // The script element and the click handler are removed and the bold name is kept, which leaves
    // exactly the usual signature block.
    bag.signature.set_signHtml(std::string("<script>alert(1)</script><b onclick=\"alert(2)\">Ann</b>"));
  });
  EXPECT_EQ(html, "<br><br/> " + sig + "<br/>");
  // A draft the user re-opens is cleaned as well, although its HTML is otherwise passed through
  // unchanged.
  const std::string hostile_editor_draft = render(composer_type::editor, [](Transaction&, VLMComposerContentBag& bag) {
    bag.html = "<p>mine</p><script>alert(1)</script><img src=x onerror=alert(1)>";
  });
  EXPECT_EQ(active_content(hostile_editor_draft), std::vector<std::string>()) << hostile_editor_draft;
  // Custom HTML goes through the same cleaning before it is placed in the body.
  const std::string custom = render(composer_type::custom, [](Transaction&, VLMComposerContentBag& bag) {
    bag.custom_html = "<p>c</p><script>alert(1)</script>";
  });
  EXPECT_EQ(custom, "<br><p>c</p>");
}

TEST_F(DraftBodyTest, ASignatureOrADraftStoredAsAWholeEditorPageGivesOnlyTheEditorsContent) {
  // As earlier versions of the composer stored them: the editor's whole page.
  const auto page = [](const std::string& content) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Composer</title><link rel=\"stylesheet\" "
           "href=\"../Assets/ComposerMac.css\"></head><body class=\"vlm_page vlm_composer_page\">\n<div class=\"vlm_editor\" "
           "id=\"vlm_editor\" contenteditable=\"true\">" + content + "</div>\n</body></html>";
  };
  // Only the content of the vlm_editor div may reach the signature block. The page around it, with
  // its title and stylesheet link, would otherwise be nested in each new message.
  const std::string html = render(composer_type::new_message, [&](Transaction&, VLMComposerContentBag& bag) {
    bag.signature.set_signHtml(page(signature_html));
  });
  EXPECT_EQ(html, "<br><br/> " + sig + "<br/>");
  // The same for a stored draft: the text and its one signature block come back, with nothing of
  // the old page around them.
  const std::string reopened = render(composer_type::editor, [&](Transaction&, VLMComposerContentBag& bag) {
    bag.html = page("<p>mine</p>" + sig);
  });
  EXPECT_EQ(reopened, "<p>mine</p>" + sig);
}

}  // namespace

/*
 * Runs the HTML sanitiser over tables of markup with exact expected output, and tests the address
 * and style rules directly through url_allowed and filter_style. The markup tables go through
 * expect_cases, which sanitises the input, compares the text, sanitises the result again to show
 * it no longer changes, and hands it to a separate checker. Later tests generate their input:
 * numeric references in text and attributes, random tag soup, and nesting deep enough to exhaust a
 * small stack if work recursed per element. Remote content stays off unless a test asks for it.
 */
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlSanitizer.h"
#include "Platform/Html/HtmlStyleFilter.h"
#include "Platform/Html/HtmlUrlPolicy.h"
#include "support/SanitizedHtmlCheck.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <random>
#include <string>

using nova::html::Document;
using nova::html::filter_style;
using nova::html::sanitize;
using nova::html::SanitizeReport;
using nova::html::SanitizerPolicy;
using nova::html::url_allowed;
using nova::html::UrlUse;

namespace {

// Passes no report and lets HtmlError escape, so input that the sanitiser refuses ends the calling
// test unless it catches the exception.
std::string clean(const std::string& html, bool remote = false) { return sanitize(html, SanitizerPolicy{remote}); }

// Runs the work on a thread with 512 KiB of stack and waits for it. For 100,000 nested elements
// that leaves about 5 bytes a level, so a call per level cannot fit and recursion over the tree
// would crash the test.
void sanitize_on_small_stack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 512 * 1024);
  pthread_t thread;
  // The lambda captures nothing, which lets it convert to the plain function pointer that
  // pthread_create takes; the work travels through the void pointer instead.
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  // A failed assertion returns from this function, so the join below never sees a thread that was
  // not started. The const_cast only satisfies the void* parameter: run casts back to const before
  // calling.
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  // The thread holds a pointer to the caller's function object, and that may refer to the caller's
  // locals, so it must finish before this function returns.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// The output is compared byte for byte, so quoting, attribute order and the end tags that the
// parser supplies are all part of the expectation.
struct Case {
  const char* input;
  const char* output;
};

// Checks three things for a case: the exact output, that a second pass leaves it alone, and that
// the independent checker finds nothing forbidden. The same remote setting goes to all three,
// since a style address kept with remote content on would be removed by a second pass with it off.
void expect_cases(const std::vector<Case>& cases, bool remote = false) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string once = clean(c.input, remote);
    EXPECT_EQ(once, c.output);
    EXPECT_EQ(clean(once, remote), once) << "sanitising again changes nothing";
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // violations themselves.
    EXPECT_EQ(nova::test::sanitizer_violations(once, remote), std::vector<std::string>{});
  }
}

// Three outcomes are covered: an element is kept, goes together with its content, or goes while
// its content moves up to its parent. The expected text also shows the parser's repairs, such as
// the tbody put into a bare table and the end tags of list items.
TEST(HtmlSanitizer, KeepsDropsOrUnwrapsEachKindOfElement) {
  expect_cases({
      {"<p>a <b>b</b> <i>i</i> <font color=red face=Arial size=2>f</font></p>",
       "<p>a <b>b</b> <i>i</i> <font color=\"red\" face=\"Arial\" size=\"2\">f</font></p>"},
      {"<table border=1 cellpadding=2><tr><td colspan=2 bgcolor=#eee>x</td></tr></table>",
       "<table border=\"1\" cellpadding=\"2\"><tbody><tr><td colspan=\"2\" bgcolor=\"#eee\">x</td></tr></tbody></table>"},
      {"<ol start=3 type=a><li>one<li>two</ol><ul><li>three</ul><dl><dt>t<dd>d</dl>",
       "<ol start=\"3\" type=\"a\"><li>one</li><li>two</li></ol><ul><li>three</li></ul><dl><dt>t</dt><dd>d</dd></dl>"},
      {"<blockquote type=cite>q</blockquote><pre>p</pre><hr><br>",
       "<blockquote type=\"cite\">q</blockquote><pre>p</pre><hr><br>"},
      // dropped with their content
      {"a<script>x()</script><style>p{}</style><iframe src=x>f</iframe>b", "ab"},
      {"a<object data=x><p>fallback</p></object><embed src=y><applet>z</applet>b", "ab"},
      {"a<svg><circle r=1></circle><text>svg text</text></svg><math><mi>m</mi></math>b", "ab"},
      {"a<!-- note -->b<template><p>t</p></template><noscript>n</noscript>", "ab"},
      {"a<xmp><b>x</b></xmp><noembed>e</noembed><noframes>f</noframes>b", "ab"},
      {"a<title>t</title><meta name=x><link rel=icon href=y><base href=z>b", "ab"},
      {"a<input value=v><button>press</button><select><option>o</select><textarea>t</textarea>b", "ab"},
      // left out, their content kept
      {"<form action=x method=post><p>in a form</p></form>", "<p>in a form</p>"},
      {"<custom-tag data-x=1>custom</custom-tag> <o:p>office</o:p> <label>l</label>",
       "custom office l"},
      {"<video src=v poster=p>video text</video><audio>audio text</audio>", "video textaudio text"},
      // the document's own elements
      {"<html lang=en onload=x()><head><title>t</title></head><body bgcolor=red onload=y()>b</body></html>", "b"},
      {"", ""},
  });
}

// Removal can be partial. The class list "a vlm_b c" loses one name and becomes "a c", and the
// style keeps its harmless declaration; an attribute left with nothing disappears altogether.
// Reserved prefixes match in any case, as VLM_reply shows. The td outside a table is discarded by
// the parser, so its background never reaches the attribute rules.
TEST(HtmlSanitizer, KeepsPlainAttributesAndJudgesTheOthers) {
  expect_cases({
      {"<img src=a.png alt=A width=10 height=5 border=0 align=left onerror=x() onload=y()>",
       "<img src=\"a.png\" alt=\"A\" width=\"10\" height=\"5\" border=\"0\" align=\"left\">"},
      {"<a href=https://e.org/ target=_blank rel=noopener title=T onclick=x()>l</a>",
       "<a href=\"https://e.org/\" target=\"_blank\" rel=\"noopener\" title=\"T\">l</a>"},
      {"<img srcset=x.png ping=p src=cid:1><video poster=p></video><td background=b.png>",
       "<img src=\"cid:1\">"},
      {"<table background=b.png><tr><td>x</td></tr></table>",
       "<table><tbody><tr><td>x</td></tr></tbody></table>"},
      {"<p style=\"color: red; width: expression(x())\">s</p>", "<p style=\"color: red\">s</p>"},
      {"<p style=\"width: expression(x())\">s</p>", "<p>s</p>"},
      {"<div id=main class='a vlm_b c' data-x=1 data-y-z=2>d</div>",
       "<div id=\"main\" class=\"a c\" data-x=\"1\" data-y-z=\"2\">d</div>"},
      {"<div id=vlm_expand class='VLM_reply attach_x' data-vlm-cmd=t data-Attach_id=u>d</div>", "<div>d</div>"},
      {"<a name=vlm_select>a</a><a name=top>b</a><img name=x src=y>", "<a>a</a><a name=\"top\">b</a><img src=\"y\">"},
      {"<p title='x\"y&lt;z' lang=fr dir=rtl>t</p>", "<p title=\"x&quot;y&lt;z\" lang=\"fr\" dir=\"rtl\">t</p>"},
      {"<p contenteditable tabindex=1 autofocus draggable=true>t</p>", "<p>t</p>"},
  });
}

TEST(HtmlSanitizer, JudgesAddressesAfterReferencesBlanksAndControlsAreRemoved) {
  // The first three verdicts are taken with remote content off, the last with it on. For
  // "//e.org/x.png" they read false, true, false, true: no link without a scheme, an image either
  // way, a style image only when remote content is allowed.
  struct Judged {
    const char* url;
    bool link, image, style_image, style_image_remote;
  };
  // Near misses mark the edges of the rules. "image001.png" is a relative name, while
  // "image:001.png" has a colon that makes "image" a scheme, and an unknown one is refused.
  // "data:image/pngx,x" fails because the media type must match whole, not just begin with a
  // permitted one.
  const Judged cases[] = {
      {"https://e.org/x", true, true, false, true},
      {"HTTP://e.org/x", true, true, false, true},
      {"mailto:a@b.c", true, false, false, false},
      {"//e.org/x.png", false, true, false, true},
      {"\\\\e.org\\x.png", false, true, false, true},
      {"image001.png", false, true, true, true},
      {"../Assets/spinner.gif", false, true, true, true},
      {"#anchor", false, true, true, true},
      {"cid:part1@e.org", false, true, true, true},
      {"CID:x", false, true, true, true},
      {"data:image/png;base64,AAAA", false, true, true, true},
      {"data:image/gif,x", false, true, true, true},
      {"data:image/jpeg;base64,x", false, true, true, true},
      {"data:image/webp;base64,x", false, true, true, true},
      {" DATA:Image/PNG;base64,x", false, true, true, true},
      {"data:image/svg+xml;base64,x", false, false, false, false},
      {"data:text/html,<script>", false, false, false, false},
      {"data:image/pngx,x", false, false, false, false},
      {"javascript:x()", false, false, false, false},
      {" JaVa\tScRiPt:x()", false, false, false, false},
      {"jav&#x09;ascript:x()", false, false, false, false},
      {"&#106;avascript:x()", false, false, false, false},
      {"&#0000106avascript:x()", false, false, false, false},
      {"javascript&colon;x()", false, false, false, false},
      {"java\x01script:x()", false, false, false, false},
      {"vbscript:x", false, false, false, false},
      {"file:///etc/passwd", false, false, false, false},
      {"novaattachment://ZmFrZQ==", false, false, false, false},
      {"image:001.png", false, false, false, false},
      {"", false, false, false, false},
      {" \t", false, false, false, false},
  };
  // These calls bypass the parser, so url_allowed itself has to decode references such as "&#106;"
  // and drop blanks and control characters before it looks for the scheme.
  for (const Judged& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(url_allowed(c.url, UrlUse::link, false), c.link);
    EXPECT_EQ(url_allowed(c.url, UrlUse::image, false), c.image);
    EXPECT_EQ(url_allowed(c.url, UrlUse::style_image, false), c.style_image);
    EXPECT_EQ(url_allowed(c.url, UrlUse::style_image, true), c.style_image_remote);
  }
  // A refused address costs the element only that attribute: the image stays as a bare img and the
  // link keeps its text. The http image survives with remote content off, because that setting
  // governs style addresses and not src.
  expect_cases({
      {"<img src=\"data:image/png;base64,iVBOR\"><img src=\"data:text/html,x\"><img src=\"data:image/svg+xml,x\">",
       "<img src=\"data:image/png;base64,iVBOR\"><img><img>"},
      {"<a href=\"javascript:x()\">j</a><a href=\"relative.html\">r</a><a href=\"mailto:a@b.c\">m</a>",
       "<a>j</a><a>r</a><a href=\"mailto:a@b.c\">m</a>"},
      {"<img src=\"http://e.org/remote.png\">", "<img src=\"http://e.org/remote.png\">"},
  });
}

TEST(HtmlSanitizer, FiltersStylesAndTheirAddresses) {
  // Both results come from the same css; they differ only where a declaration names a remote
  // address.
  struct Filtered {
    const char* css;
    const char* without_remote;
    const char* with_remote;
  };
  // A declaration stays or goes as a whole, and a kept one is copied as written, escapes and inner
  // blanks included. Only the joints are normalised: "  color:red ;; margin : 0  " loses its outer
  // blanks and empty declaration and becomes "color:red; margin : 0". In the broken string, the
  // newline ends the string, so the next semicolon separates again and "color: red" survives.
  const Filtered cases[] = {
      {"color: red; font-weight: bold", "color: red; font-weight: bold", "color: red; font-weight: bold"},
      {"  color:red ;; margin : 0  ", "color:red; margin : 0", "color:red; margin : 0"},
      {"background: url(http://e.org/x.png); color: blue", "color: blue", "background: url(http://e.org/x.png); color: blue"},
      {"background: url('//e.org/x.png')", "", "background: url('//e.org/x.png')"},
      {"background: URL(\"https://e.org/x.png\")", "", "background: URL(\"https://e.org/x.png\")"},
      {"background:u\\72 l(http://e.org/x.png)", "", "background:u\\72 l(http://e.org/x.png)"},
      {"background: url(cid:a@b); color: red", "background: url(cid:a@b); color: red", "background: url(cid:a@b); color: red"},
      {"background: url(data:image/png;base64,AA)", "background: url(data:image/png;base64,AA)",
       "background: url(data:image/png;base64,AA)"},
      {"background: url(data:image/svg+xml;base64,AA)", "", ""},
      {"background: url(javascript:x())", "", ""},
      {"background: url(a.png); list-style: url(b.png)", "background: url(a.png); list-style: url(b.png)",
       "background: url(a.png); list-style: url(b.png)"},
      {"width: expression(alert(1))", "", ""},
      {"width: EXPRESSION (alert(1))", "", ""},
      {"width: expr/**/ession(alert(1))", "", ""},
      {"width: e\\78 pression(alert(1)); height: 1px", "height: 1px", "height: 1px"},
      {"behavior: url(x.htc)", "", ""},
      {"-moz-binding: url(x.xml#b)", "", ""},
      {"@import url(x.css); color: red", "color: red", "color: red"},
      {"background-image: -webkit-image-set('x.png' 1x)", "", ""},
      {"font-family: 'a;b'; color: red", "font-family: 'a;b'; color: red", "font-family: 'a;b'; color: red"},
      {"background: url(a;b.png); color: red", "background: url(a;b.png); color: red",
       "background: url(a;b.png); color: red"},
      {"font-family: 'broken\n; color: red", "color: red", "color: red"},
      {"color: red\\", "", ""},
      {"nocolon; color: red", "color: red", "color: red"},
      {"color: red /* note", "color: red /* note", "color: red /* note"},
  };
  for (const Filtered& c : cases) {
    SCOPED_TRACE(c.css);
    EXPECT_EQ(filter_style(c.css, false), c.without_remote);
    EXPECT_EQ(filter_style(c.css, true), c.with_remote);
    // Each result is filtered again under the setting that produced it.
    EXPECT_EQ(filter_style(c.without_remote, false), c.without_remote) << "filtering again changes nothing";
    EXPECT_EQ(filter_style(c.with_remote, true), c.with_remote);
  }
  // The same attribute is sanitised under both settings to show that the policy's remote flag
  // reaches the style filter.
  expect_cases({{"<div style=\"background:url(http://e.org/b.png); color: red\">x</div>",
                 "<div style=\"color: red\">x</div>"}});
  expect_cases({{"<div style=\"background:url(http://e.org/b.png); color: red\">x</div>",
                 "<div style=\"background:url(http://e.org/b.png); color: red\">x</div>"}},
               true);
}

// Leaving out an element can change how its surroundings parse, so the output must already have
// the shape of the next parse. Unwrapping o:p in "<pre><o:p>\nline" puts the newline right after
// the pre tag, where a parser swallows one; a second newline is written to preserve it. A carriage
// return is written as "&#13;", since a raw one would be read as a newline. Without a doctype,
// quirks mode leaves a table inside its paragraph; with one, the table closes the paragraph.
TEST(HtmlSanitizer, WritesWhatParsesBackToItself) {
  expect_cases({
      {"<body>  \n lead</body>", "lead"},
      {"\xEF\xBB\xBF<body>\xEF\xBB\xBF x</body>", "x"},
      {"<pre>\n\nline</pre><pre><span>\nline</span></pre>", "<pre>\n\nline</pre><pre><span>\nline</span></pre>"},
      {"<pre><o:p>\nline</o:p></pre>", "<pre>\n\nline</pre>"},
      {"<p>a&#13;b</p><p title='c&#13;d'>e</p>", "<p>a&#13;b</p><p title=\"c&#13;d\">e</p>"},
      {"<h1><x-y><h2>two</h2></x-y></h1>", "<h1></h1><h2>two</h2>"},
      {"<ul><li><form><li>x</li></form></li></ul>", "<ul><li></li><li>x</li></ul>"},
      {"<p>a<table><tr><td>b</td></tr></table>", "<p>a<table><tbody><tr><td>b</td></tr></tbody></table></p>"},
      {"<!DOCTYPE html><p>a<table><tr><td>b</td></tr></table>",
       "<p>a</p><table><tbody><tr><td>b</td></tr></tbody></table>"},
      {"<b>a<p>b</b>c</p>", "<b>a</b><p><b>b</b>c</p>"},
      {"x<a href=https://e.org><table><tr><td><a href=https://f.org>y</a></td></tr></table></a>",
       "x<a href=\"https://e.org\"><table><tbody><tr><td><a href=\"https://f.org\">y</a></td></tr></tbody></table></a>"},
  });
}

// A numeric reference means the character the HTML standard reads in it: U+FFFD past U+10FFFF
// (however long the number), zero and surrogates; &#128; to &#159; through the standard's table
// of Windows-1252 characters, the five it leaves out and the other controls and noncharacters as
// they are. In text and in attribute values alike, and the same after sanitising again.
TEST(HtmlSanitizer, ReadsNumericReferencesOfEveryRangeAsTheStandardDoes) {
  // U+FFFD in UTF-8.
  const std::string replacement = "\xEF\xBF\xBD";
  struct Reference {
    const char* written;
    std::string read;
  };
  const Reference references[] = {
      {"&#11111111111;", replacement},         {"&#x110000;", replacement},
      {"&#4294967393;", replacement},          // 2^32 + 'a': never an "a"
      {"&#2521176519;", replacement},          {"&#99999999999999999999999", replacement},
      {"&#xFFFFFFFFFFFF;", replacement},       {"&#0;", replacement},
      {"&#xD800;", replacement},               {"&#0000000000000000065;", "A"},
      {"&#x10FFFD;", "\xF4\x8F\xBF\xBD"},      {"&#128;", "\xE2\x82\xAC"},
      {"&#150;", "\xE2\x80\x93"},              {"&#x9F;", "\xC5\xB8"},
      {"&#129;", "\xC2\x81"},                  {"&#x8D;", "\xC2\x8D"},
      {"&#143;", "\xC2\x8F"},                  {"&#144;", "\xC2\x90"},
      {"&#157;", "\xC2\x9D"},                  {"&#1;", "\x01"},
      {"&#11;", "\x0B"},                       {"&#x1F;", "\x1F"},
      {"&#127;", "\x7F"},                      {"&#xFDD0;", "\xEF\xB7\x90"},
      {"&#xFFFE;", "\xEF\xBF\xBE"},            {"&#x1FFFF;", "\xF0\x9F\xBF\xBF"},
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
  };
  for (const Reference& reference : references) {
    SCOPED_TRACE(reference.written);
    // The quote and the bracket after the reference end its digits even where the row has no
    // semicolon, and the brackets keep control characters away from the edges of the text.
    const std::string html = std::string("<p title=\"") + reference.written + "\">[" + reference.written + "]</p>";
    // Declared outside the assertion because the statement given to ASSERT_NO_THROW has a scope of
    // its own.
    std::string once;
    ASSERT_NO_THROW(once = clean(html));
    std::string twice;
    ASSERT_NO_THROW(twice = clean(once));
    EXPECT_EQ(twice, once);
    // The result is parsed and its values compared, so the test does not depend on whether a
    // character is written raw or as a reference.
    Document page = Document::parse(once);
    const nova::html::Node* p = page.select_first("p");
    // Fatal, because p is dereferenced next.
    ASSERT_NE(p, nullptr) << once;
    EXPECT_EQ(p->attribute("title"), reference.read) << once;
    EXPECT_EQ(page.text(), "[" + reference.read + "]") << once;
  }
}

// The two dropped nodes are the script and the comment, and o:p is the one unwrapped. The three
// attributes are onclick, class and style: one that is merely shortened counts like one removed.
TEST(HtmlSanitizer, CountsWhatItLeftOut) {
  SanitizeReport report;
  sanitize("<p onclick=x() class='vlm_a b' style='color:red;width:expression(1)'>a<script></script><!--c-->"
           "<o:p>o</o:p></p>",
           SanitizerPolicy{}, &report);
  EXPECT_EQ(report.elements_dropped, 2u);
  EXPECT_EQ(report.elements_unwrapped, 1u);
  EXPECT_EQ(report.attributes_dropped, 3u);
  // A lone E9 byte is not valid UTF-8, and such input is refused with an exception rather than
  // repaired.
  EXPECT_THROW(sanitize("caf\xE9", SanitizerPolicy{}), nova::html::HtmlError);
}

// Tag soup from a small vocabulary of every kind of element, attribute and nesting, generated
// with a fixed seed: every page sanitises to text that sanitises to itself and holds nothing the
// rules forbid.
TEST(HtmlSanitizer, RandomTagSoupIsStableAndClean) {
  const std::vector<std::string> tags = {
      "p",    "div",   "b",      "i",     "a",     "li",    "ul",    "ol",   "dd",      "dt",       "dl",
      "h1",   "h2",    "table",  "tr",    "td",    "th",    "tbody", "caption", "form", "x-y",      "o:p",
      "span", "font",  "pre",    "nobr",  "marquee", "script", "style", "svg", "math",   "mtext",    "mglyph",
      "noscript", "template", "select", "option", "textarea", "button", "img", "br", "hr", "iframe", "object",
      "blockquote", "label", "fieldset", "details", "summary", "title", "xmp", "body", "html", "frameset"};
  const std::vector<std::string> attributes = {
      " onclick=\"x()\"", " href=\"javascript:x()\"", " href=\"https://e.org/\"", " src=\"cid:a\"",
      " src=\"data:text/html,x\"", " style=\"color:red;background:url(http://e.org/b)\"", " id=\"vlm_x\"",
      " class=\"a vlm_b\"", " data-vlm-x=\"1\"", " title=\"&lt;/style&gt;&lt;img src=x onerror=y()&gt;\"", ""};
  const std::vector<std::string> texts = {"text", " ", "\n", "&amp;", "<!--c-->", "#TOKEN#", "\xC2\xA0", "&#13;"};
  std::mt19937 random(61);
  // Taking the remainder avoids the standard distributions, whose results differ between libraries
  // for the same seed. The empty entry among the attributes yields tags without any.
  auto pick = [&](const std::vector<std::string>& list) { return list[random() % list.size()]; };
  for (int page = 0; page < 1500; ++page) {
    std::string html;
    // Gives 5 to 44 pieces a page.
    const int pieces = 5 + static_cast<int>(random() % 40);
    for (int i = 0; i < pieces; ++i) {
      // A quarter of the pieces are start tags, a quarter end tags and half text. End tags are
      // drawn without regard to what is open, which produces the misnesting.
      switch (random() % 4) {
        case 0: html += "<" + pick(tags) + pick(attributes) + ">"; break;
        case 1: html += "</" + pick(tags) + ">"; break;
        default: html += pick(texts);
      }
    }
    SCOPED_TRACE(html);
    const std::string once = clean(html);
    // Fatal, so the run stops at the first failing page, whose whole markup the trace above
    // prints.
    ASSERT_EQ(clean(once), once);
    ASSERT_EQ(nova::test::sanitizer_violations(once), std::vector<std::string>{});
  }
}

TEST(HtmlSanitizer, HandlesAHundredThousandNestedElements) {
  constexpr int depth = 100'000;
  // Elements that the parser nests in constant time each: block elements, forms and formatting
  // elements make it search its whole stack at every start tag, so that their depth costs time
  // that grows with its square (HtmlDocument's own test of nested divs shows it).
  const char* kinds[] = {"span", "x-y", "q", "o:p", "sub"};
  // No end tags are written, so all the elements are still open at the innermost text. The kinds
  // x-y and o:p are unwrapped, which exercises removal at full depth as well as writing.
  std::string nested;
  for (int i = 0; i < depth; ++i) nested += std::string("<") + kinds[i % 5] + " onclick=x()>";
  nested += "deep<script>x()</script>";
  sanitize_on_small_stack([&] {
    // Substrings suffice here: "deep" proves that the innermost text survived, and the other two
    // that the handlers and the script are gone. The second pass parses the nested output once
    // more on the same small stack.
    const std::string once = clean(nested);
    EXPECT_NE(once.find("deep"), std::string::npos);
    EXPECT_EQ(once.find("onclick"), std::string::npos);
    EXPECT_EQ(once.find("script"), std::string::npos);
    EXPECT_EQ(clean(once), once);
  });
}

}  // namespace

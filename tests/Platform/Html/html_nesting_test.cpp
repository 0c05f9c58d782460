// The nesting depth read before parsing (HtmlNesting.h) against the tree gumbo builds: the same
// depth for each rule of the tokenizer and the tree builder it follows, never less on any input
// (the fixtures' mail, generated tag soup), close on real mail, and read without building the
// tree when the text is deeper than the bound.
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlNesting.h"
#include "Platform/Html/HtmlWalk.h"
#include "support/HtmlFixtureInputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <vector>

using nova::html::Document;
using nova::html::nesting_depth;
using nova::html::Node;

namespace {

// The depth of the deepest element of the tree, counted from the children of the body (or the
// head) as 1.
std::size_t tree_depth(const std::string& html) {
  const Document page = Document::parse(html);
  // depth counts the elements open at the current point of the walk, html and body included;
  // deepest keeps the largest count below them.
  std::size_t deepest = 0, depth = 0;
  nova::html::walk(
      page.root(),
      [&](const Node& node) {
        // Of the nodes that are not elements, just the document itself is entered, since the walk
        // has to pass through it to reach html. Text and comments add nothing to the depth.
        if (!node.is_element()) return node.kind() == nova::html::NodeKind::document;
        ++depth;
        // html is at 1 and head or body at 2, so the subtraction makes their children 1. For
        // "<div><div>x" the inner div is at 4 and the result is 2; with text alone nothing passes
        // 2 and the result stays 0.
        if (depth > 2) deepest = std::max(deepest, depth - 2);
        return true;
      },
      [&](const Node& node) {
        // Undoes the count made on entry, for elements alone, as the entry step does; otherwise
        // siblings would add up as if they were nested.
        if (node.is_element()) --depth;
      });
  return deepest;
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(HtmlNesting, CountsAsTheTokenizerAndTheTreeBuilderRead) {
  struct Case {
    const char* rule;
    std::string html;
    std::size_t depth;
  };
  // The depths include elements that the parser adds. A cell counts 4 for table, the implied
  // tbody, tr and td. In "<span><div></span>" the open div keeps the end tag from closing the
  // span, so 20 rounds leave 40 open elements. In the font row a new p gets back at most three
  // earlier fonts and then its own, which makes 1 + 3 + 1 = 5.
  const Case cases[] = {
      {"text alone", "plain text", 0},
      {"nested and closed", "<div><div>x</div></div><div></div>", 2},
      {"void elements", "<div><br><img src=a><hr><input></div>", 2},
      {"self-closing syntax means nothing in HTML", "<div/><div/><span/>x", 3},
      {"self-closing closes in SVG", "<svg><path/><path/><g/></svg>", 2},
      {"a > in a quoted value", "<div title='>'><div title=\"a>b\">x", 2},
      {"a tag cut off by the end", "<div><div title='x>", 1},
      {"comments", "<!--<div><div>--><!--><div></div><!---><div></div><!-- --!><div>", 1},
      {"a comment to the end", "<div><!--<div><div>", 1},
      {"script text", "<script><div><div></script><p>x", 1},
      {"script text escaped twice", "<script><!--<script></script><div><div></script><p>x", 1},
      {"raw text elements", "<style><div></style><xmp><div></xmp><iframe><div></iframe><noembed><div></noembed>", 1},
      {"escapable raw text", "<textarea><div></textarea><title><b></title>", 1},
      {"plaintext", "<plaintext><div><div></plaintext><div>", 1},
      {"CDATA in SVG", "<svg><![CDATA[<div><div>]]></svg>", 1},
      {"CDATA in HTML is a bogus comment", "<![CDATA[><div>]]>", 1},
      {"a doctype and a processing instruction", "<!DOCTYPE html><?xml <div>?><div>", 1},
      {"paragraphs close paragraphs", repeated("<p>a", 50), 1},
      {"list items close list items", "<ul>" + repeated("<li>a", 50), 2},
      {"definitions close definitions", "<dl>" + repeated("<dt>a<dd>b", 50), 2},
      {"cells and rows", "<table>" + repeated("<tr><td>a<td>b", 50), 4},
      {"options", "<select>" + repeated("<option>a", 50), 2},
      {"an end tag stops at a special element", repeated("<span><div></span>", 20), 40},
      {"formatting elements come back, three alike at most", repeated("<p><font>a</p>", 20), 5},
      {"formatting elements unlike each other all come back", "<p><font color=1>a</p><p><font color=2>b</p><p>c", 3},
      {"a block moved out of a misnested formatting element", repeated("<b><div>x</b>", 20), 21},
      {"gumbo matches unknown end tags to any unknown element", "<x-a><x-b></x-c>z", 2},
      {"a form closed under open content", repeated("<form><div></form>", 20), 40},
      {"a form pointer cleared by an end tag that closes nothing", "<form><applet></form><form>x", 3},
      {"a template reads table parts as a table", "<template><tr></tr><td>x", 3},
      {"a noscript of the head ends at the body", "<noscript><desc></noscript><p>x", 2},
      {"gumbo closes an applet in table scope", "<applet><marquee></applet><div>x", 2},
      {"gumbo keeps formatting elements past the third below a block on the stack",
       "<u><em><nobr><option><small><select><select><dl></u><isindex></nobr>", 8},
      {"a marker stops gumbo's search for a formatting element",
       "<strike><template><th></template><span></strike><main>", 3},
      {"gumbo reads an SVG html element as the document's", "<svg><html><foreignObject><select></select><keygen>", 5},
      {"a form inside a template closes only as the current node", "<template><form><h1><p></form><mtext><ol>x", 5},
      {"a table opens no formatting elements again", "<table><font><table></table><rtc></font><li><h2>", 3},
      {"a table closes a p when a doctype says no quirks", "<!doctype html><p><table></table><path/><p><path/>", 3},
      {"and in limited quirks",
       "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"><p><table></table><span><p><span>",
       3},
      {"but not in quirks",
       "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"><p><table></table><span><p><span>", 3},
      {"gumbo does not count an SVG title as special", "<span><svg><title></span><span><span>x", 3},
      {"a MathML colgroup puts gumbo in a column group, where a style is no raw text",
       "<math><colgroup><mtext><select><input><style><template><template><template>", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rule) + ": " + c.html.substr(0, 200));
    // The tree is checked first, so a failure tells a wrong row, or a parser that behaves
    // otherwise, from a fault in the depth reader checked next.
    EXPECT_EQ(tree_depth(c.html), c.depth) << "the case describes gumbo's tree";
    EXPECT_EQ(nesting_depth(c.html), c.depth);
  }
}

TEST(HtmlNesting, StopsReadingOnceDeeperThanTheBound) {
  const std::string nested = repeated("<div>", 100'000) + "deep" + repeated("</div>", 100'000);
  // Past the bound the result is the bound plus one, not the true 100,000: it says "too deep" and
  // no more. At exactly 512 levels, the next check, the true depth is returned.
  EXPECT_EQ(nesting_depth(nested, 512), 513u);
  EXPECT_EQ(nesting_depth(repeated("<div>", 512), 512), 512u);
}

// Tag soup from every kind of element, attribute, text and markup the rules treat apart,
// generated with a fixed seed.
std::vector<std::string> tag_soup(unsigned seed, int pages, int longest) {
  // Some entries carry attributes within the name, such as "font color=1", so that both like and
  // unlike formatting elements pile up; the rules for bringing them back differ between the two.
  const std::vector<std::string> tags = {
      "p", "div", "b", "i", "a", "li", "ul", "ol", "dd", "dt", "dl", "h1", "h2", "table", "tr", "td", "th", "tbody",
      "thead", "caption", "colgroup", "col", "form", "x-y", "span", "font", "font color=1", "font face=x", "pre",
      "nobr", "marquee", "object", "applet", "script", "style", "svg", "math", "mtext", "mi", "mglyph", "malignmark",
      "annotation-xml", "annotation-xml encoding=text/html", "foreignObject", "desc", "title", "g", "path",
      "noscript", "template", "select", "option", "optgroup", "textarea", "button", "img", "br", "hr", "iframe",
      "xmp", "noembed", "noframes", "plaintext", "body", "html", "head", "frameset", "frame", "main", "article",
      "section", "blockquote", "center", "address", "em", "strong", "s", "u", "code", "small", "big", "tt",
      "strike", "ruby", "rb", "rt", "rp", "rtc", "input", "keygen", "isindex", "image", "menuitem", "label",
      "listing", "details", "summary", "dialog", "sub", "q", "fieldset", "legend", "area", "wbr", "embed", "param",
      "source", "meta", "link", "base"};
  const std::vector<std::string> attributes = {"",           " id=1",          " class=a",  " title=\">\"",
                                               " title='<'", " a=b",           " x",        " /",
                                               " =x",        " encoding=text/html", " color=red", " size=2"};
  // Several pieces open something without closing it, such as a comment, a script or a CDATA
  // section, and so change how the pieces after them are read.
  const std::vector<std::string> texts = {
      "x",  " ",   "\n",   "&amp;", "<!--c-->", "<!-->",  "<!--->", "<!-- --!>", "<![CDATA[", "]]>", "<![CDATA[x]]>",
      "<!doctype html>", "<?x>", "</>", "</ x>", "<", ">", "\"", "'", "=", "/", "<!--", "-->", "</script>",
      "<script>", "<!--<script>", "</style>", "</title>", "</textarea>", "<svg/>", "<math/>", "<div/>", "<path/>"};
  // The standard fixes this engine's sequence for a given seed, so a page that fails comes back on
  // the next run.
  std::mt19937 random(seed);
  auto pick = [&](const std::vector<std::string>& list) { return list[random() % list.size()]; };
  std::vector<std::string> soup;
  for (int page = 0; page < pages; ++page) {
    std::string html;
    // Between 1 and longest pieces, so a page is not empty; longest has to be above zero for the
    // remainder to be defined.
    const int pieces = 1 + static_cast<int>(random() % static_cast<unsigned>(longest));
    for (int i = 0; i < pieces; ++i) {
      // Two outcomes in six give a start tag, two an end tag and two a piece of text. End tags are
      // drawn without regard to what is open, which makes misnesting common.
      switch (random() % 6) {
        case 0:
        case 1: html += "<" + pick(tags) + pick(attributes) + (random() % 8 == 0 ? "/" : "") + ">"; break;
        case 2:
        case 3: {
          const std::string tag = pick(tags);
          // An end tag takes the name without attributes: "font color=1" gives "</font>". Where
          // there is no space, find returns npos and substr keeps the whole name.
          html += "</" + tag.substr(0, tag.find(' ')) + ">";
          break;
        }
        default: html += pick(texts);
      }
    }
    soup.push_back(std::move(html));
  }
  return soup;
}

TEST(HtmlNesting, NeverLessThanTheTreeOnAnyInput) {
  std::vector<nova::test::HtmlInput> inputs = nova::test::html_fixture_inputs();
  // The loop variable is a reference that is not const, so each page can be moved out of the
  // temporary vector, which lives until the loop ends.
  for (std::string& page : tag_soup(97, 4000, 60)) inputs.push_back({"tag soup", std::move(page)});
  for (std::string& page : tag_soup(98, 1000, 300)) inputs.push_back({"long tag soup", std::move(page)});
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.name + "\n" + input.html.substr(0, 1000));
    // Reading too much is allowed, as it can at worst refuse a page near the bound; reading too
    // little would let a tree deeper than the bound be built. The first failure ends the test,
    // since one bad rule could fail on thousands of pages.
    ASSERT_GE(nesting_depth(input.html), tree_depth(input.html));
  }
}

// On real mail the depth read is the tree's or a little more, far below any bound.
TEST(HtmlNesting, CloseToTheTreeOnRealMail) {
  std::size_t pages = 0, exact = 0, most_over = 0, deepest = 0;
  for (const auto& input : nova::test::html_fixture_inputs()) {
    // Hostile inputs are built to nest oddly and would distort the figures for ordinary mail; the
    // test before this one covers them.
    if (input.hostile) continue;
    const std::size_t read = nesting_depth(input.html), built = tree_depth(input.html);
    ++pages;
    exact += read == built;
    // Both values are unsigned, so a depth read below the tree's would wrap to a huge number and
    // fail the limit of 4 further down.
    most_over = std::max(most_over, read - built);
    deepest = std::max(deepest, read);
  }
  std::cout << pages << " pages, " << exact << " read exactly, at most " << most_over << " more, the deepest "
            << deepest << "\n";
  // Nine pages in ten have to be exact, written with whole numbers: of 50 pages at least 45.
  EXPECT_GE(exact * 10, pages * 9);
  EXPECT_LE(most_over, 4u);
  // 128 is a quarter of the bound of 512 used in the tests, which leaves ordinary mail well clear
  // of being refused.
  EXPECT_LT(deepest, 128u);
}

}  // namespace

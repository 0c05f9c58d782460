/*
 * Checks an HTML document from parsing through selection, editing and copying to serialization and
 * plain text, mostly by comparing whole output strings. A typical test parses a literal, reaches
 * nodes through the pointers that select or select_first return, changes them, and compares
 * serialize() with the literal set in wrapped(). Those pointers refer into the document they came
 * from, so the tests keep that document alive while they use them. One table of text cases serves
 * two tests, which holds the text of a parsed tree and the text read straight from markup to the
 * same results. Bad input is expected as an HtmlError with a kind, misuse of nodes as
 * std::invalid_argument.
 */
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlText.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <stdexcept>
#include <string>

using nova::html::Document;
using nova::html::HtmlError;
using nova::html::Node;

namespace {

// The frame that the parser supplies when the input names no html, head or body of its own, with
// nothing in the head.
std::string wrapped(const std::string& body) { return "<html><head></head><body>" + body + "</body></html>"; }

std::string reserialized(const std::string& html) { return Document::parse(html).serialize(); }

// The values of an attribute of the nodes, in order.
std::vector<std::string> values_of(const std::vector<Node*>& nodes, const char* attribute) {
  std::vector<std::string> values;
  // An element without the attribute yields "?", so a wrong match shows up as a readable
  // difference in the list instead of a failed access to an empty optional.
  for (const Node* node : nodes) values.push_back(node->attribute(attribute).value_or("?"));
  return values;
}

// Runs the work on a thread with a small stack, so that a walk that recursed over a deep tree
// would fail here rather than only on deeper input.
void on_small_stack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // With 100,000 nested elements, 512 KiB leaves about five bytes of stack for each level, less
  // than a single call frame needs, so recursion by depth cannot get through.
  pthread_attr_setstacksize(&attributes, 512 * 1024);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer that pthread_create takes;
  // the work therefore travels through the void pointer and is cast back here to the const type it
  // had.
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  // The thread receives the address of work and not a copy, which holds good because the join
  // below comes before this function returns. ASSERT_EQ leaves the function when no thread was
  // started, so there is no join on an unset handle.
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// With tag "b", depth 2 and text "x" this gives "<b><b>x</b></b>": the text sits at the innermost
// level and each start tag has its end tag.
std::string nested(const char* tag, int depth, const char* text) {
  std::string html;
  for (int i = 0; i < depth; ++i) html += std::string("<") + tag + ">";
  html += text;
  for (int i = 0; i < depth; ++i) html += std::string("</") + tag + ">";
  return html;
}

TEST(HtmlDocument, TheTreeAlwaysHasHtmlHeadAndBody) {
  EXPECT_EQ(reserialized(""), wrapped(""));
  EXPECT_EQ(reserialized("hello"), wrapped("hello"));
  // The title opens the head and the p starts the body, although the input names neither; the p
  // left open gets its end tag when written.
  EXPECT_EQ(reserialized("<title>T</title><p>x"), "<html><head><title>T</title></head><body><p>x</p></body></html>");
  const Document page = Document::parse("<!DOCTYPE html><p>x</p>");
  EXPECT_EQ(page.doctype(), "html");
  EXPECT_EQ(page.serialize(), "<!DOCTYPE html>" + wrapped("<p>x</p>"));
  // The doctype is kept apart from the tree: the page above has one, yet the root has a single
  // child, the html element.
  const Node& root = page.root();
  ASSERT_EQ(root.children().size(), 1u);
  const Node& html = *root.children().front();
  EXPECT_TRUE(html.is_html("html"));
  ASSERT_EQ(html.children().size(), 2u);
  EXPECT_TRUE(html.children()[0]->is_html("head"));
  EXPECT_TRUE(html.children()[1]->is_html("body"));
  EXPECT_EQ(html.children()[1]->parent(), &html);
}

TEST(HtmlDocument, SerialisesByTheHtmlRules) {
  struct Case {
    const char* input;
    const char* body;  // what the body holds once written out
  };
  // The rows pair a parser rule with a writer rule. Script and style text goes out unescaped,
  // while textarea text is escaped. In the pre row the parser drops the first of the two newlines,
  // so the writer has to put one back or the text would lose a line on each round trip. SVG names
  // keep their mixed case, and a self-closed SVG element is written with an end tag.
  const Case cases[] = {
      {"a &amp; b &lt; c &gt; d&nbsp;e", "a &amp; b &lt; c &gt; d&nbsp;e"},
      {"<a title='x\"y&amp;z<>' href=u>l</a>", "<a title=\"x&quot;y&amp;z&lt;&gt;\" href=\"u\">l</a>"},
      {"<p>one<p>two", "<p>one</p><p>two</p>"},
      {"<img src=a.png><br><hr><input value=1>", "<img src=\"a.png\"><br><hr><input value=\"1\">"},
      {"<div><script>if (a < b && c) x = '</p>';</script><style>p > a { }</style></div>",
       "<div><script>if (a < b && c) x = '</p>';</script><style>p > a { }</style></div>"},
      {"<textarea><b>&amp;</b></textarea>", "<textarea>&lt;b&gt;&amp;&lt;/b&gt;</textarea>"},
      {"x<!-- note -->", "x<!-- note -->"},
      {"<Custom-El DATA-X=1>q</Custom-El>", "<custom-el data-x=\"1\">q</custom-el>"},
      {"<svg viewBox='0 0 1 1'><clipPath/><foreignObject><b>x</b></foreignObject><use xlink:href='#a'/></svg>",
       "<svg viewBox=\"0 0 1 1\"><clipPath></clipPath><foreignObject><b>x</b></foreignObject><use "
       "xlink:href=\"#a\"></use></svg>"},
      {"<table><tr><td>1</table>", "<table><tbody><tr><td>1</td></tr></tbody></table>"},
      {"<pre>\n\nx</pre>", "<pre>\n\nx</pre>"},
      {"caf\xC3\xA9 \xE2\x98\x83", "caf\xC3\xA9 \xE2\x98\x83"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string once = reserialized(c.input);
    EXPECT_EQ(once, wrapped(c.body));
    EXPECT_EQ(reserialized(once), once) << "parsing the text again gives the same tree";
  }
}

TEST(HtmlDocument, AttributesAreReadWithoutCaseAndWritten) {
  Document page = Document::parse("<img SRC='a.png' alt=x>");
  std::vector<Node*> images = page.select("img");
  ASSERT_EQ(images.size(), 1u);
  Node& image = *images.front();
  EXPECT_EQ(image.attribute("src"), "a.png");
  EXPECT_EQ(image.attribute("Src"), "a.png");
  EXPECT_EQ(image.attribute("title"), std::nullopt);

  // The name matches the existing src without regard to case, so the value is replaced in place:
  // the output below still has src first, and the new title comes last.
  image.set_attribute("SRC", "cid:a&b\"c");
  image.set_attribute("title", "new");
  EXPECT_EQ(image.attribute("src"), "cid:a&b\"c");
  // The value is held raw and escaped on writing, & as &amp; and the quote as &quot;; the parse on
  // the next statement turns it back into the same value.
  EXPECT_EQ(page.serialize(), wrapped("<img src=\"cid:a&amp;b&quot;c\" alt=\"x\" title=\"new\">"));
  EXPECT_EQ(Document::parse(page.serialize()).select("img").front()->attribute("src"), "cid:a&b\"c");

  // In SVG the case of a name carries meaning, so viewBox has to come out as it was set and not in
  // lower case.
  Document drawing = Document::parse("<svg></svg>");
  drawing.select("svg").front()->set_attribute("viewBox", "0 0 2 2");
  EXPECT_EQ(drawing.serialize(), wrapped("<svg viewBox=\"0 0 2 2\"></svg>"));
}

TEST(HtmlDocument, SelectorsGiveElementsInDocumentOrder) {
  // The ids follow document order: i2 lies inside p1 and so comes after it, yet before i3, which
  // follows the whole of d1. Class 'ab' on s1 and the value 'v w' on i2 are near misses for .a and
  // [data-k=v].
  Document page = Document::parse(
      "<div id=d1 class='a b'><img id=i1 src=x><p id=p1 class=a>"
      "<img id=i2 class='b' data-k='v w'></p></div>"
      "<IMG id=i3 data-k=v><span id=s1 class='ab'></span>"
      "<blockquote id=q1 type=cite>1</blockquote><blockquote id=q2>2</blockquote><blockquote id=q3 type=CITE>3"
      "</blockquote><div id=d2 name=messageSignatureSection></div><div id=d3 name=messagesignaturesection></div>");
  struct Case {
    const char* selector;
    std::vector<std::string> ids;
  };
  // Tag and attribute names match in either case, while ids and most values do not: #P1 finds
  // nothing. Classes match as whole words, so span.a does not find class 'ab', and an attribute
  // value has to match in full, so [data-k=v] finds i3 but not i2 with 'v w'.
  const Case cases[] = {
      {"img", {"i1", "i2", "i3"}},
      {"IMG", {"i1", "i2", "i3"}},
      {".a", {"d1", "p1"}},
      {".b", {"d1", "i2"}},
      {"#p1", {"p1"}},
      {"#P1", {}},
      {"[data-k=v]", {"i3"}},
      {"[DATA-K='v w']", {"i2"}},
      {"[ data-k = \"v w\" ]", {"i2"}},
      {"div.a.b", {"d1"}},
      {"img.b[data-k='v w']#i2", {"i2"}},
      {"span.a", {}},
      {"video", {}},
      // the value of type is compared without case; other values keep theirs
      {"blockquote[type=cite]", {"q1", "q3"}},
      {"blockquote[type=CITE]", {"q1", "q3"}},
      {"div[name=messageSignatureSection]", {"d2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(values_of(page.select(c.selector), "id"), c.ids);
    const Node* first = page.select_first(c.selector);
    // With no match select_first gives null, which is turned into "" here to compare with an empty
    // list of ids.
    EXPECT_EQ(first ? first->attribute("id").value_or("?") : "", c.ids.empty() ? "" : c.ids.front());
  }
  // A selector describes one element by tag, id, classes and attribute values. Combinators, lists,
  // the star, pseudo-classes and an attribute without a value are refused, and so is the empty
  // selector, so a caller hears of a mistake instead of getting an empty result.
  for (const char* invalid : {"", "div p", "div>p", "div,p", "*", ".", "#", "[x]", "[x=", "[x='v]", "[=v]", "a:hover"}) {
    SCOPED_TRACE(invalid);
    try {
      page.select_first(invalid);
      ADD_FAILURE() << "accepted";
    } catch (const HtmlError& error) {
      EXPECT_EQ(error.kind(), HtmlError::Kind::invalid_selector);
    }
  }
}

TEST(HtmlDocument, SubtreesAndTheHeadAreRemovedAndCopiedBetweenDocuments) {
  Document page = Document::parse(
      "<head><title>t</title></head><body><div class=q id=first>one <b>bold</b></div><p>keep</p>"
      "<div class=q id=second>two</div></body>");
  ASSERT_NE(page.head(), nullptr);
  ASSERT_NE(page.body(), nullptr);

  Node* first = page.select_first(".q");
  ASSERT_NE(first, nullptr);
  // Removal detaches the subtree without destroying it: first is still read below and serves as
  // the source of a copy into another document.
  page.remove(*first);
  EXPECT_EQ(first->parent(), nullptr);
  EXPECT_EQ(first->children().size(), 2u) << "a removed subtree keeps its own children";
  // The same selector gave the other div before the removal, so a match cannot be carried over
  // from an earlier call.
  EXPECT_EQ(page.select_first(".q")->attribute("id"), "second") << "the first match is taken on the tree as it is now";
  // The result says whether there was a head to take out, which makes a second call harmless and
  // false.
  EXPECT_TRUE(page.remove_head());
  EXPECT_FALSE(page.remove_head());
  EXPECT_EQ(page.head(), nullptr);
  EXPECT_EQ(page.serialize(), "<html><body><p>keep</p><div class=\"q\" id=\"second\">two</div></body></html>");

  // An empty document has a root and nothing below it, unlike a parse of "", which supplies html,
  // head and body. This lets fragments be collected and written without a frame around them.
  Document quotes = Document::empty();
  EXPECT_EQ(quotes.serialize(), "");
  EXPECT_EQ(quotes.head(), nullptr);
  EXPECT_EQ(quotes.body(), nullptr);
  // append_child copies the whole source subtree and returns the new node, so the source may be
  // detached or belong to another document and stays where it is.
  Node& copy = quotes.append_child(quotes.root(), *first);
  quotes.append_child(quotes.root(), *page.select_first(".q"));
  copy.set_attribute("id", "changed");
  EXPECT_EQ(quotes.serialize(),
            "<div class=\"q\" id=\"changed\">one <b>bold</b></div><div class=\"q\" id=\"second\">two</div>");
  EXPECT_EQ(first->attribute("id"), "first") << "the source is not changed by its copy";
  EXPECT_EQ(quotes.select("b").size(), 1u);
  EXPECT_EQ(copy.parent(), &quotes.root());
  // The parent may be a node that was itself copied in, not just the root.
  quotes.append_child(copy, *page.select_first("p"));
  EXPECT_EQ(quotes.select_first("p")->parent(), &copy);

  // Misuse is refused before anything changes.
  EXPECT_THROW(page.remove(page.root()), std::invalid_argument);
  EXPECT_THROW(page.remove(*first), std::invalid_argument) << "already taken out";
  EXPECT_THROW(page.remove(*first->children().front()), std::invalid_argument) << "inside a subtree taken out";
  EXPECT_THROW(page.remove(copy), std::invalid_argument) << "of another document";
  // Here the parent is the foreign node: the p belongs to page, not to quotes. The next calls
  // refuse a document node as source and a node appended to itself.
  EXPECT_THROW(quotes.append_child(*page.select_first("p"), copy), std::invalid_argument);
  EXPECT_THROW(quotes.append_child(quotes.root(), page.root()), std::invalid_argument);
  EXPECT_THROW(quotes.append_child(copy, copy), std::invalid_argument);
  EXPECT_THROW(quotes.append_child(*copy.children().front(), copy), std::invalid_argument) << "a text has no children";
  // Still the two copied divs, so none of the refused calls left a partial copy behind.
  EXPECT_EQ(quotes.select("div").size(), 2u);
}

struct TextCase {
  const char* html;
  const char* text;
  bool preformatted = false;  // text_of_markup folds it like any other
};

const std::vector<TextCase>& text_cases() {
  // Neighbouring block ends fold into one line break, but each br counts: "b<br><br>c" leaves an
  // empty line between. Cells of a row are parted by a space and rows by a line break. Runs of
  // white space fold to one space, whereas a no-break space stays as it is.
  static const std::vector<TextCase> cases = {
      {"<p>one</p><p>two</p>", "one\ntwo"},
      {"a<br>b<br><br>c", "a\nb\n\nc"},
      {"  a \t  b\n\n c  ", "a b c"},
      {"<div>a<span> b </span>c</div>d", "a b c\nd"},
      {"<head><style>p{}</style><script>x()</script></head><body>shown<script>y()</script>", "shown"},
      {"<head><title>Composer</title></head><body><p>Hi Sam</p></body>", "Hi Sam"},
      {"<ul><li>one<li>two</ul>after", "one\ntwo\nafter"},
      {"<pre>  a\n   b</pre>next", "  a\n   b\nnext", true},
      {"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", "1 2\n3"},
      {"x &amp; y&nbsp;z <!-- hidden -->", "x & y\xC2\xA0z"},
      {"<blockquote><p>quoted</p></blockquote><p>reply", "quoted\nreply"},
      {"", ""},
  };
  return cases;
}

TEST(HtmlDocument, TextHasTheLinesAReaderSees) {
  for (const TextCase& c : text_cases()) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(Document::parse(c.html).text(), c.text);
  }
}

// Markup too deep to parse gives the text a parsed document gives, read from its tags alone.
TEST(HtmlDocument, MarkupReadWithoutATreeGivesTheSameText) {
  for (const TextCase& c : text_cases()) {
    SCOPED_TRACE(c.html);
    // A pre row expects its spaces and line breaks kept, which holds for a parsed tree alone, so
    // it is left out here.
    if (!c.preformatted) {
      EXPECT_EQ(nova::html::text_of_markup(c.html), c.text);
    }
  }
  struct Case {
    std::string html;
    const char* text;
  };
  // These rows test where a tag or raw text ends. A quoted > does not close the div. After
  // "<!--<script>" the first </script> closes just the inner script, so the hidden paragraph is
  // still script text. Textarea decodes references but shows tags as text, while xmp and plaintext
  // decode nothing. A reference split by a tag is not joined again, so "&am" and "p;" stay
  // literal.
  const Case cases[] = {
      {"<div title='a>b'>x</div><!--<p>hidden</p>--><p>y", "x\ny"},
      {"<script><!--<script></script><p>hidden</p></script>shown", "shown"},
      {"<textarea><b>a &amp; b</b></textarea><xmp>&amp;</xmp><plaintext><p>&amp;", "<b>a & b</b>&amp;<p>&amp;"},
      {"&am<b>p;", "&amp;"},
      {"a < b > c", "a < b > c"},
      {nested("div", 100'000, "deep"), "deep"},
  };
  for (const Case& c : cases) {
    // The last row is over a million characters long, so the trace is cut to its start.
    SCOPED_TRACE(c.html.substr(0, 200));
    EXPECT_EQ(nova::html::text_of_markup(c.html), c.text);
  }
}

TEST(HtmlDocument, BytesThatAreNotUtf8AreTheParsersError) {
  // The inputs cover a stray byte, sequences cut short at the end, an overlong form, a surrogate
  // and a value past U+10FFFF.
  for (const char* bad : {"caf\xE9", "\xFF", "x\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
    // PrintToString writes the bytes as escapes, which keeps the failure message itself readable.
    SCOPED_TRACE(testing::PrintToString(std::string(bad)));
    try {
      Document::parse(bad);
      ADD_FAILURE() << "parsed";
    } catch (const HtmlError& error) {
      EXPECT_EQ(error.kind(), HtmlError::Kind::not_utf8);
    }
  }
  // The explicit length 3 carries the NUL into the string, where a plain literal would end at it.
  // Neither a NUL nor broken markup counts as an error; wrong encoding does.
  for (const std::string& good : {std::string("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), std::string("a\0b", 3),
                                 std::string("<p>unclosed <b><i>tags</p></b></i><<>>&&&")}) {
    EXPECT_NO_THROW(Document::parse(good));
  }
}


// Building the tree of nested block elements costs time that grows with the square of their
// depth (each start tag searches the stack of open elements): text from outside is measured
// before anything is built and refused when it nests deeper than the caller's bound. Up to the
// bound any depth is handled, and every walk keeps its own stack (spans nest in constant time
// each, so a hundred thousand of them parse at once).
TEST(HtmlDocument, RefusesNestingDeeperThanTheBoundAndHandlesAnyDepthUpToIt) {
  constexpr int depth = 100'000;
  try {
    Document::parse(nested("div", depth, "deep"), 512);
    ADD_FAILURE() << "parsed";
  } catch (const HtmlError& error) {
    EXPECT_EQ(error.kind(), HtmlError::Kind::too_deep);
  }
  // The bound is inclusive: 512 levels pass with a bound of 512.
  EXPECT_EQ(Document::parse(nested("div", 512, "deep"), 512).select("div").size(), 512u);
  try {
    // This input breaks both rules, 600 levels against 512 and a stray byte, so the kind reported
    // shows which check comes first.
    Document::parse(nested("div", 600, "caf\xE9"), 512);
    ADD_FAILURE() << "parsed";
  } catch (const HtmlError& error) {
    EXPECT_EQ(error.kind(), HtmlError::Kind::not_utf8) << "bytes that are not UTF-8 are told first";
  }

  const std::string spans = nested("span", depth, "deep");
  // Both documents are locals of this lambda, so their destruction at its end also runs on the
  // small stack.
  on_small_stack([&] {
    Document page = Document::parse(spans, depth);
    const std::vector<Node*> elements = page.select("span");
    // The check guards the indexing that follows; on failure it leaves the lambda, not the whole
    // test.
    ASSERT_EQ(elements.size(), static_cast<std::size_t>(depth));
    // In document order the innermost span comes last, so element 99,999 has element 99,998 as its
    // parent.
    EXPECT_EQ(elements.back()->parent(), elements[depth - 2]);
    elements.back()->set_attribute("id", "last");
    EXPECT_EQ(page.select("#last").size(), 1u);
    EXPECT_EQ(page.text(), "deep");
    std::string expected = spans;
    // The last "<span>" is the innermost one, and five characters on is the place just before its
    // ">", which gives "<span id="last">".
    expected.insert(spans.rfind("<span>") + 5, " id=\"last\"");
    EXPECT_EQ(page.serialize(), wrapped(expected));

    Document copy = Document::empty();
    copy.append_child(copy.root(), *elements.front());
    EXPECT_EQ(copy.select("span").size(), static_cast<std::size_t>(depth));
    // Taking out the outermost span takes the other 99,999 with it.
    page.remove(*elements.front());
    EXPECT_EQ(page.select_first("span"), nullptr);
  });
}

}  // namespace

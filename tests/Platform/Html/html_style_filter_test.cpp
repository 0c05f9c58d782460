// The style filter judges the addresses a browser's CSS tokenizer finds: comment openers inside
// strings and unquoted urls, escaped or cased function names, nested blocks and broken urls
// must not hide an address or make one up.
#include "Platform/Html/HtmlStyleFilter.h"

#include <gtest/gtest.h>

#include <string>

using nova::html::filter_style;

namespace {

enum class Verdict {
  kept,         // stays whether remote content is allowed or not
  remote_only,  // stays only when the render allows remote content
  dropped,      // never stays
};

struct Shape {
  const char* css;  // one declaration
  Verdict verdict;
};

void expect_verdicts(std::initializer_list<Shape> shapes) {
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.css);
    const std::string css = shape.css;
    EXPECT_EQ(filter_style(css, false), shape.verdict == Verdict::kept ? css : "") << "remote content off";
    EXPECT_EQ(filter_style(css, true), shape.verdict == Verdict::dropped ? "" : css) << "remote content on";
  }
}

TEST(HtmlStyleFilter, CommentOpenersInsideStringsAndUrlsHideNoAddress) {
  expect_verdicts({
      {R"(background-image:url('x/*'),url('http://e.org/t.png'),url('*/x'))", Verdict::remote_only},
      {R"(background-image:url("x/*"),url("//e.org/t.png"),url("*/x"))", Verdict::remote_only},
      {R"(background-image:url(x/*),url(http://e.org/t.png),url(*/x))", Verdict::remote_only},
      {R"(background:url(x/*),url(http://e.org/t.png))", Verdict::remote_only},
      {R"(background:url(x\)/*),url(http://e.org/t.png),url(*/x))", Verdict::remote_only},
      {R"(content:'/*' url(http://e.org/t.png) '*/')", Verdict::remote_only},
      {R"(content:"\"/*" url(http://e.org/t.png) "*/")", Verdict::remote_only},
      {R"(background:url('x/*'),url(ht\74p\3a //e.org/t.png),url('*/x'))", Verdict::remote_only},
      // Comments outside urls go before judging; inside an unquoted url they are part of the
      // address, which is then a name relative to the page.
      {R"(background:/* a */url(http://e.org/t.png)/* b */)", Verdict::remote_only},
      {R"(background:/* a */url(/**/http://e.org/t.png))", Verdict::kept},
  });
}

TEST(HtmlStyleFilter, AddressFunctionsAreFoundInAnySpellingAndNesting) {
  expect_verdicts({
      {R"(background:u\72l('x/*'),u\72l(http://e.org/t.png),url('*/x'))", Verdict::remote_only},
      {R"(background:\75\52L( 'x/*' ),URL(HTTP://E.ORG/T.PNG),uRl('*/x'))", Verdict::remote_only},
      {R"(background:url('x/*'),url(  'http://e.org/t.png'  ),url('*/x'))", Verdict::remote_only},
      {R"(background:url('x/*'),src("http://e.org/t.png"),url('*/x'))", Verdict::remote_only},
      {R"(background-image:cross-fade(url('x/*'),url(http://e.org/t.png),50%),url('*/x'))", Verdict::remote_only},
      {R"(--x:{url('x/*');background:url(http://e.org/t.png)}, url('*/x'))", Verdict::remote_only},
      // A unicode range ends before "url(", and so does a name at a character outside every
      // reading's name characters.
      {R"(font:u+1url(http://e.org/t.png))", Verdict::remote_only},
      {"content:'a' x\xC2\xA0url(http://e.org/t.png)", Verdict::remote_only},
  });
}

TEST(HtmlStyleFilter, ForbiddenWordsAreJudgedOnTheSameTokens) {
  expect_verdicts({
      {R"(background-image:url('x/*'),-webkit-image-set('http://e.org/t.png' 1x),url('*/x'))", Verdict::dropped},
      {R"(background-image:url('x/*'),image-set("http://e.org/t.png" 1x),url('*/x'))", Verdict::dropped},
      {R"(background-image:url('x/*'),-webkit-image-s\65t('t.png' 1x),url('*/x'))", Verdict::dropped},
      {R"(width:'/*' expression(alert(1)) '*/')", Verdict::dropped},
      {R"(content:'/*' @import 'http://e.org/s.css' '*/')", Verdict::dropped},
  });
}

TEST(HtmlStyleFilter, LocalAddressesBehindCommentOpenersFollowTheImageRule) {
  expect_verdicts({
      {R"(background:url('x/*'),url(cid:part1@e.org),url('*/x'))", Verdict::kept},
      {R"(background:url('x/*'),url("data:image/png;base64,AA"),url('*/x'))", Verdict::kept},
      {R"(background:url('x/*'),url(data:image/svg+xml;base64,AA),url('*/x'))", Verdict::dropped},
      {R"css(background:url('x/*'),url("javascript:x()"),url('*/x'))css", Verdict::dropped},
  });
}

TEST(HtmlStyleFilter, BrokenUrlsAreMalformed) {
  expect_verdicts({
      {R"(background:url(a b.png))", Verdict::dropped},
      {R"(background:url(http://e.org/t.png'x))", Verdict::dropped},
      {R"(background:url(a(b.png))", Verdict::dropped},
  });
  // A broken url swallows the semicolons up to its ")", as a browser's tokenizer does.
  EXPECT_EQ(filter_style("color: red; background:url(a b;c:d); margin: 0", false), "color: red; margin: 0");
}

TEST(HtmlStyleFilter, DeclarationsSplitOutsideStringsUrlsAndBlocks) {
  struct Split {
    const char* css;
    const char* without_remote;
  };
  const Split cases[] = {
      {"font-family:'/*'; background:url(http://e.org/t.png); color:'*/'", "font-family:'/*'; color:'*/'"},
      {"a:[x;url(http://e.org/t.png)]; color:red", "color:red"},
      // A "}" does not close a "(" opened inside its block: the semicolons after it stay inside.
      {"a:{x;(};url(http://e.org/t.png)}; color:red", ""},
      {"a:url(x;y); b:\"u;v\"; c:w\\;x; d:url(http://e.org/t.png)", "a:url(x;y); b:\"u;v\"; c:w\\;x"},
  };
  for (const Split& c : cases) {
    SCOPED_TRACE(c.css);
    EXPECT_EQ(filter_style(c.css, false), c.without_remote);
    EXPECT_EQ(filter_style(c.css, true), c.css);
    EXPECT_EQ(filter_style(c.without_remote, false), c.without_remote) << "filtering again changes nothing";
  }
}

}  // namespace

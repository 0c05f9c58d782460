#include "Core/Utilities/VLMCleanTag.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

TEST(CleanTag, RemovesOpeningTagsOfAnyCaseWithTheirAttributes) {
  EXPECT_EQ(clean_tag("before<IMG SRC=\"cid:a\"\nalt=x>after<img>end", "img"), "beforeafterend");
  EXPECT_EQ(clean_tag("<p>keep</p>", "img"), "<p>keep</p>");
  EXPECT_EQ(clean_tag("", "img"), "");
}

TEST(CleanTagTillClosure, RemovesWholeElementsAcrossLinesShortestFirst) {
  EXPECT_EQ(clean_tag_till_closure("a<STYLE type=\"text/css\">\np { }\n</style>b<style>x</STYLE>c", "style"), "abc");
  // The shortest content: text between two elements stays.
  EXPECT_EQ(clean_tag_till_closure("<b>1</b>-<b>2</b>", "b"), "-");
  // An empty element is not removed: the content needs at least one character.
  EXPECT_EQ(clean_tag_till_closure("x<style></style>y", "style"), "x<style></style>y");
}

TEST(CleanTag, TextThatIsNotUtf8IsStillCleaned) {
  std::string html = "caf\xE9<img src=x>!";  // Latin-1 byte
  EXPECT_EQ(clean_tag(html, "img"), "caf\xE9!");
}

TEST(CleanTag, BadPatternLogsAndKeepsTheHtml) {
  nova::test::LogCapture log;
  EXPECT_EQ(clean_tag("<a(>text", "a("), "<a(>text");
  EXPECT_EQ(clean_tag_till_closure("<a(>t</a(>", "a("), "<a(>t</a(>");
  std::string text = log.text();
  EXPECT_THAT(text, ::testing::HasSubstr("clean_tag "));
  EXPECT_THAT(text, ::testing::HasSubstr("clean_tag_till_closure "));
}

TEST(CleanTag, NulBytesAndWhatFollowsThemStay) {
  using namespace std::string_literals;
  struct Case {
    std::string html;
    bool till_closure;
    std::string expected;
  };
  const Case cases[] = {
      {"a\0b<img src=x>c"s, false, "a\0bc"s},
      {"<img>\0tail"s, false, "\0tail"s},
      {"no tag\0here"s, false, "no tag\0here"s},
      {"<style>x\0y</style>z\0"s, true, "z\0"s},
  };
  for (const Case& c : cases) {
    const std::string cleaned = c.till_closure ? clean_tag_till_closure(c.html, "style") : clean_tag(c.html, "img");
    EXPECT_EQ(cleaned, c.expected) << ::testing::PrintToString(c.html);
  }
}

TEST(CleanTag, TagNameThatIsNotUtf8LogsAndKeepsTheHtml) {
  using namespace std::string_literals;
  struct Case {
    std::string html;
    std::string tag;
  };
  // Inputs that crashed the regular-expression engine: bytes that are no UTF-8 in the tag name,
  // with HTML that is (so the pattern was compiled in UTF-8 mode) and HTML that is not.
  const Case cases[] = {
      {"<b>text</b>", "\xff\xfe"},
      {"\xff\xfe<b>", "\xff\xfe"},
      {"<p>x</p>", "\x80"},
      {"<b\x80>x</b\x80>", "b\x80"},
      {"<img>x", "im\0g"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.tag));
    nova::test::LogCapture log;
    EXPECT_EQ(clean_tag(c.html, c.tag), c.html);
    EXPECT_EQ(clean_tag_till_closure(c.html, c.tag), c.html);
    const std::string text = log.text();
    EXPECT_THAT(text, ::testing::HasSubstr("clean_tag "));
    EXPECT_THAT(text, ::testing::HasSubstr("clean_tag_till_closure "));
  }
}

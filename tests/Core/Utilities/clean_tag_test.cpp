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

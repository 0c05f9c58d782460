/*
 * Checks that TemplateValues replaces its tokens in a single pass over the text, and how it
 * settles overlapping, repeated and empty tokens.
 */
#include "Platform/Html/HtmlTemplate.h"

#include <gtest/gtest.h>

#include <stdexcept>

using nova::html::TemplateValues;

namespace {

// The value of #TITLEX# contains two other tokens, and both come out unreplaced, so inserted text
// is never scanned again. Tokens need no # signs: a file name serves as well.
TEST(HtmlTemplate, FillsTheTemplatesOwnTokensInOnePass) {
  TemplateValues values;
  values.set("#TITLEX#", "#SNIPPETX# icons8-star.svg")
      .set("#SNIPPETX#", "the snippet")
      .set("icons8-star.svg", "icons8-star-selected.svg")
      .set("#MESSAGE_CONTENTX#", "<p>#COUNT_MESSAGES# #TITLEX#</p>")
      .set("#COUNT_MESSAGES#", "3")
      .set("#EMPTY#", "");
  struct Case {
    const char* text;
    const char* filled;
  };
  const Case cases[] = {
      {"<h1>#TITLEX#</h1>", "<h1>#SNIPPETX# icons8-star.svg</h1>"},
      {"<img src=\"../Assets/icons8-star.svg\">#SNIPPETX#", "<img src=\"../Assets/icons8-star-selected.svg\">the snippet"},
      {"#MESSAGE_CONTENTX#(#COUNT_MESSAGES#)", "<p>#COUNT_MESSAGES# #TITLEX#</p>(3)"},
      {"#COUNT_MESSAGES##COUNT_MESSAGES# #COUNT_MESSAGES", "33 #COUNT_MESSAGES"},
      {"a#EMPTY#b#EMPTY#", "ab"},
      {"no tokens here # ## ###", "no tokens here # ## ###"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(values.fill(c.text), c.filled);
  }
}

// In "#A#B#" both tokens start at the first character; "#A#" was set earlier, so it wins over the
// longer one and "B#" remains as plain text.
TEST(HtmlTemplate, TheFirstTokenSetWinsWhereTwoStartTogetherAndSettingAgainReplaces) {
  TemplateValues values;
  values.set("#A#", "first").set("#A#B#", "second");
  EXPECT_EQ(values.fill("#A#B#"), "firstB#");
  values.set("#A#", "again");
  EXPECT_EQ(values.fill("#A#"), "again");
  EXPECT_TRUE(TemplateValues().empty());
  EXPECT_EQ(TemplateValues().fill("#A#"), "#A#");
  EXPECT_THROW(values.set("", "x"), std::invalid_argument);
}

}  // namespace

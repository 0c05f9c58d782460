// Mail that gumbo cannot build (tests/fixtures/html-fuzz) is refused before gumbo reads it, as
// mail nested too deep is, whatever the bound; markup a step away from each kind is built. Every
// parse runs in a child process, so that an abort fails its case.
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlNesting.h"
#include "support/UnbuildableHtml.h"

#include <gtest/gtest.h>

#include <string>

using nova::html::Document;
using nova::html::HtmlError;

namespace {

// How a bounded parse of the text ends, as the exit code of a death test's child.
enum Outcome { refused = 0, built = 2, other_error = 3 };

[[noreturn]] void parse_and_exit(const std::string& html, std::size_t bound) {
  int outcome = built;
  try {
    (void)Document::parse(html, bound);
  } catch (const HtmlError& error) {
    outcome = error.kind() == HtmlError::Kind::too_deep ? refused : other_error;
  }
  std::_Exit(outcome);
}

// Refused exactly where gumbo would abort: the fixtures, alone and inside a letter, under any
// bound; the markup a step away from them is built.
TEST(HtmlUnbuildable, MailIsRefusedWhereTheParserWouldAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<nova::test::UnbuildableHtml> mail = nova::test::unbuildable_html();
  ASSERT_GE(mail.size(), 22u);
  for (const nova::test::UnbuildableHtml& m : mail) {
    SCOPED_TRACE(m.name);
    for (const std::string& html : {m.html, "<p>Dear Sam,</p>" + m.html + "<p>Yours, Ann</p>"})
      for (const std::size_t bound : {std::size_t{512}, static_cast<std::size_t>(-2)})
        EXPECT_EXIT(parse_and_exit(html, bound), ::testing::ExitedWithCode(refused), "") << html;
    EXPECT_EQ(nova::html::nesting_depth(m.html), nova::html::unbuildable_nesting);
  }

  struct Case {
    const char* why;
    const char* html;
  };
  const Case step_away[] = {
      {"an element opens after the CDATA", "<table><math><mi><![CDATA[x]]><b>y"},
      {"the integration point closes after it", "<table><math><mi><![CDATA[x]]></mi>y"},
      {"nothing comes after it", "<table><math><mi><![CDATA[x]]>"},
      {"an empty CDATA section", "<table><math><mi><![CDATA[]]>y"},
      {"CDATA after CDATA", "<table><svg><title><![CDATA[x]]><![CDATA[y]]>"},
      {"CDATA where the foreign rules read the text too", "<table><math><![CDATA[x]]>y"},
      {"a caption reads text by the body's rules", "<table><caption><svg><title><![CDATA[x]]>y"},
      {"so does a cell", "<table><tr><td><math><mi><![CDATA[x]]>y"},
      {"no table", "<svg><title><![CDATA[x]]>y"},
      {"a foreign select outside a table", "<svg><select><title><select><tr>"},
      {"a select's start tag, which gumbo then ignores", "<table><svg><select><title><select><select>"},
      {"an input, which it ignores too", "<table><svg><select><title><select><input>"},
      {"a foreign td, which sets no select", "<table><svg><td><title><select><tr>"},
      {"an end tag of nothing in table scope", "<table><svg><select><title><select></select></td>"},
      {"an inner table closes the outer one", "<table><svg><select><title><table></table><tr>"},
      {"a foreign cell's own end tag", "<table><svg><th><desc><select></select></td>"},
      {"the end of a section not in scope", "<table><svg><th><desc><select></select></thead>"},
      {"a column group's end, which a cell ignores", "<table><svg><th><desc><select></select></colgroup>"},
      {"no table around the template's cell", "<template><svg><td><desc><select></select></table>"},
  };
  for (const Case& c : step_away) {
    SCOPED_TRACE(std::string(c.why) + ": " + c.html);
    EXPECT_EXIT(parse_and_exit(c.html, 512), ::testing::ExitedWithCode(built), "");
  }
}

}  // namespace

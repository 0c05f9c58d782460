/*
 * Checks that escaping replaces the five markup characters, so that text fits element content and
 * quoted attribute values alike, and leaves valid UTF-8 and NUL bytes unchanged.
 */
#include "Platform/Html/HtmlEscape.h"

#include <gtest/gtest.h>

#include <string>

using nova::html::escape_html;

namespace {

TEST(HtmlEscape, EscapesTextForAnyPlaceInAPage) {
  EXPECT_EQ(escape_html("<b>\"Tom\" & 'Jerry'</b>"), "&lt;b&gt;&quot;Tom&quot; &amp; &#39;Jerry&#39;&lt;/b&gt;");
  EXPECT_EQ(escape_html("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(escape_html("caf\xE9<"), "caf\xEF\xBF\xBD&lt;") << "bytes that are not UTF-8 become U+FFFD";
  EXPECT_EQ(escape_html(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace

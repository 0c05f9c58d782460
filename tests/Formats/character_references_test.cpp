/*
 * Runs a table of escaped texts through vlm_unescape_character_references and compares each result
 * with the whole expected string, so a reference that wrongly changes or survives fails its row.
 */
#include "Formats/Text/VLMCharacterReferences.h"

#include <gtest/gtest.h>

namespace {

TEST(CharacterReferences, NamedAndNumericReferencesBecomeTheirCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"Un café crème, s&#39;il vous plaît.", "Un café crème, s'il vous plaît."},
      {"Tips &lt;&amp;&gt; tricks &quot;now&quot;", "Tips <&> tricks \"now\""},
      {"it&#x2019;s &euro;5&nbsp;off &apos;today&apos;", "it\u2019s \u20ac5\u00a0off 'today'"},
      {"&#128512; &#X1F600", "\U0001F600 \U0001F600"},
      {"no references at all", "no references at all"},
      // What names nothing stays as written; a number that is no character becomes U+FFFD.
      {"AT&T & co; &nosuchname; &amp &#; &#x;", "AT&T & co; &nosuchname; &amp &#; &#x;"},
      {"&#0; &#xD800; &#1114112; &#99999999999999999999;", "\uFFFD \uFFFD \uFFFD \uFFFD"},
      {"&&amp;&", "&&&"},
  };
  // All rows share this one check, so the input is streamed to show which row failed.
  for (const auto& [text, expected] : cases) EXPECT_EQ(vlm_unescape_character_references(text), expected) << text;
}

}  // namespace

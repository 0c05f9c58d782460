/*
 * Checks the text helpers of the store: folding of case and accents, separately and together, and
 * the making and parsing of UUID text. Folding runs through a table of cases, UUIDs through many
 * fresh values and some malformed ones.
 */
#include "Platform/Data/Internal/Folding.h"
#include "Platform/Data/Uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace nova::data::detail {
namespace {

TEST(FoldingTest, FoldsCaseAndAccentsAsAsked) {
  struct Case {
    const char* in;
    unsigned mode;
    const char* out;
  } cases[] = {
      {"Hello", fold_case, "hello"},
      {"Hello", fold_diacritics, "Hello"},
      {"José", fold_case, "josé"},
      {"José", fold_diacritics, "Jose"},
      {"JOSÉ", fold_both, "jose"},
      {"Jose\xCC\x81", fold_both, "jose"},  // decomposed é
      {"Straße", fold_case, "strasse"},
      {"Ærø", fold_both, "ærø"},            // letters, not accents
      {"日本語", fold_both, "日本語"},
      {"", fold_both, ""},
      {"\xFF" "abc", fold_case, "\xEF\xBF\xBD" "abc"},  // invalid UTF-8 is repaired
  };
  for (const Case& c : cases) EXPECT_EQ(fold_text(c.in, c.mode), c.out) << c.in;
}

TEST(UuidTest, NewUuidsAreCanonicalUniqueAndReadBack) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string text = uuid_text(new_uuid());
    ASSERT_EQ(text.size(), 36u);
    // In UUID text, index 14 holds the version digit and index 19 the variant, which may be 8, 9,
    // a or b.
    EXPECT_EQ(text[14], '7');
    EXPECT_TRUE(text[19] == '8' || text[19] == '9' || text[19] == 'a' || text[19] == 'b');
    EXPECT_EQ(uuid_text(*parse_uuid(text)), text);
    EXPECT_TRUE(seen.insert(text).second);
  }
  EXPECT_TRUE(parse_uuid("0F8FAD5B-D9CB-469F-A165-70867728950E"));
  // In order: empty, one digit short, a wrong separator, and a digit that is not hexadecimal.
  for (const char* bad : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5bxd9cb-469f-a165-70867728950e",
                          "0f8fad5b-d9cb-469f-a165-70867728950g"}) {
    EXPECT_FALSE(parse_uuid(bad)) << bad;
  }
}

}  // namespace
}  // namespace nova::data::detail

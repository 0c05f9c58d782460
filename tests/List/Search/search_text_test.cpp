// How a typed search text is sent and which free text was typed last.
#include "List/Search/VLMSearchUtility.h"

#include <gtest/gtest.h>

namespace {

struct Lemma {
  lemma_type type;
  std::optional<std::string> key;
  std::optional<std::string> value;
};

std::vector<Lemma> lemmas_of(const std::string& text) {
  std::vector<Lemma> out;
  for (const VLMSearchLemma& lemma : VLMSearchUtility::lemmas(text)) out.push_back({lemma.type, lemma.key, lemma.value});
  return out;
}

std::optional<std::string> last_text(const std::string& text) {
  VLMSearchInfo info;
  info.search_string = text;
  return last_text_lemma(info);
}

TEST(SearchText, NormalisingAndTerms) {
  const struct {
    const char* typed;
    const char* sent;
    std::vector<Lemma> lemmas;
    std::optional<std::string> last_text;
  } cases[] = {
      {"subject: hello", "subject:hello", {{lemma_type::generic, "subject", "hello"}}, std::nullopt},
      {"from :anna", "from:anna", {{lemma_type::generic, "from", "anna"}}, std::nullopt},
      // Each replacement is one pass: the second blank after the colon stays.
      {"a :  b", "a: b", {{lemma_type::generic, "a", ""}, {lemma_type::text, std::nullopt, "b"}}, "b"},
      {"one\ttwo\nthree\rfour", "one two three four",
       {{lemma_type::text, std::nullopt, "one"},
        {lemma_type::text, std::nullopt, "two"},
        {lemma_type::text, std::nullopt, "three"},
        {lemma_type::text, std::nullopt, "four"}},
       "four"},
      // The right double quotation mark becomes a plain quote, the left one stays.
      {"\u201Cplan\u201D", "\u201Cplan\"", {{lemma_type::text, std::nullopt, "\u201Cplan\""}}, "\u201Cplan\""},
      {"from:anna \"project plan\"", "from:anna \"project plan\"",
       {{lemma_type::generic, "from", "anna"}, {lemma_type::text, std::nullopt, "project plan"}}, "project plan"},
      // An unclosed quote keeps nothing together.
      {"\"project pl", "\"project pl",
       {{lemma_type::text, std::nullopt, "\"project"}, {lemma_type::text, std::nullopt, "pl"}}, "pl"},
      {"OR", "OR", {{lemma_type::or_, std::nullopt, std::nullopt}}, std::nullopt},
      {"meeting or", "meeting or", {{lemma_type::text, std::nullopt, "meeting"}, {lemma_type::or_, std::nullopt, std::nullopt}},
       std::nullopt},
      {"cats AND dogs", "cats AND dogs",
       {{lemma_type::text, std::nullopt, "cats"},
        {lemma_type::and_, std::nullopt, std::nullopt},
        {lemma_type::text, std::nullopt, "dogs"}},
       "dogs"},
      // A typed marker is a blank inside its term.
      {"a!~!b", "a!~!b", {{lemma_type::text, std::nullopt, "a b"}}, "a b"},
      {"a:b:c", "a:b:c", {{lemma_type::generic, "a", "c"}}, std::nullopt},
      {"from:anna Bra", "from:anna Bra", {{lemma_type::generic, "from", "anna"}, {lemma_type::text, std::nullopt, "bra"}}, "bra"},
      // Consecutive blanks make empty tokens, which give no term.
      {"  x   y ", "  x   y ", {{lemma_type::text, std::nullopt, "x"}, {lemma_type::text, std::nullopt, "y"}}, "y"},
      {"", "", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(VLMSearchUtility::normalize_search_text(c.typed), c.sent);
    const std::vector<Lemma> got = lemmas_of(c.typed);
    ASSERT_EQ(got.size(), c.lemmas.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].type, c.lemmas[i].type) << i;
      EXPECT_EQ(got[i].key, c.lemmas[i].key) << i;
      EXPECT_EQ(got[i].value, c.lemmas[i].value) << i;
    }
    EXPECT_EQ(last_text(c.typed), c.last_text);
  }
}

TEST(SearchText, QuotedPhrasesPairDelimitersFromTheStart) {
  const struct {
    const char* text;
    std::vector<std::string> phrases;
  } cases[] = {
      {"a \"b c\" d \"e\"", {"b c", "e"}},
      {"\"\" x", {}},                     // an empty pair gives nothing
      {"x \"open end", {"open end"}},     // an unclosed delimiter gives the rest
      {"\"a\" between \"b\"", {"a", "b"}},  // the text between two pairs is no phrase
      {"no quotes", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(VLMSearchUtility::quoted_phrases(c.text, "\""), c.phrases) << c.text;
}

TEST(SearchText, TheLastTextOfASuggestionSearchComesFromItsSuggestionText) {
  VLMSearchInfo info;
  info.search_string = "typed";
  info.suggestion = true;
  info.suggestion_search_string = "subject:typed";
  EXPECT_EQ(last_text_lemma(info), std::nullopt);
  info.suggestion_search_string = std::nullopt;
  EXPECT_EQ(last_text_lemma(info), std::nullopt);
}

}  // namespace

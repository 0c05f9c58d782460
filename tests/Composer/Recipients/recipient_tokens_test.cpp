// Typed recipient text into addresses, and the object under the caret.
#include "Composer/Recipients/VLMRecipientTokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Expected {
  std::string mail;
  std::string name;
  std::string token;
};

struct TokenCase {
  const char* typed;
  std::vector<Expected> addresses;
};

TEST(RecipientTokenizer, TypedTextBecomesAddressesInOrder) {
  const std::vector<TokenCase> cases = {
      {"Ann Lee <Ann@X.org>", {{"ann@x.org", "ann lee", "ann lee <ann@x.org>"}}},
      {"Bob@X.org", {{"bob@x.org", "", "<bob@x.org>"}}},
      {"<a@x.org>", {{"a@x.org", "", "<a@x.org>"}}},
      {"a@x.org, b@x.org", {{"a@x.org", "", "<a@x.org>"}, {"b@x.org", "", "<b@x.org>"}}},
      {"a@x.org,,b@x.org", {{"a@x.org", "", "<a@x.org>"}, {"b@x.org", "", "<b@x.org>"}}},
      // Only the first separator that occurs cuts: here the comma, not the semicolon.
      {"a@x.org;b@x.org, c@x.org", {{"a@x.org;b@x.org", "", "<a@x.org;b@x.org>"}, {"c@x.org", "", "<c@x.org>"}}},
      {"a@x.org;b@x.org", {{"a@x.org", "", "<a@x.org>"}, {"b@x.org", "", "<b@x.org>"}}},
      {"a@x.org\tb@x.org", {{"a@x.org", "", "<a@x.org>"}, {"b@x.org", "", "<b@x.org>"}}},
      {"someone", {{"someone", "", "<someone>"}}},
      {"  \t ", {}},
      {",", {}},
      {"  Zoé Roux <ZOE@x.org>  ", {{"zoe@x.org", "zoé roux", "zoé roux <zoe@x.org>"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto addresses = VLMRecipientTokenizer::addresses_of_text(c.typed);
    ASSERT_EQ(addresses.size(), c.addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      EXPECT_EQ(addresses[i].mail(), c.addresses[i].mail);
      EXPECT_EQ(addresses[i].name(), c.addresses[i].name);
      EXPECT_EQ(addresses[i].token_string(), c.addresses[i].token);
    }
  }
}

TEST(RecipientTokenizer, FinishedTokensStayAndTextsAreReplacedInPlace) {
  const VLMComposerAddress kept("kept@x.org", "kept");
  const VLMRecipientTokens objects = {std::string("a@x.org, b@x.org"), kept, std::string("c@x.org")};
  const auto result = VLMRecipientTokenizer::tokenize(objects);
  ASSERT_EQ(result.size(), 4u);
  EXPECT_EQ(result[0].mail(), "a@x.org");
  EXPECT_EQ(result[1].mail(), "b@x.org");
  EXPECT_EQ(result[2], kept);
  EXPECT_EQ(result[3].mail(), "c@x.org");
}

struct CaretCase {
  const char* what;
  VLMRecipientTokens objects;
  std::size_t caret;
  std::size_t index;
  std::optional<std::string> text;
};

TEST(RecipientTokenizer, TheObjectUnderTheCaret) {
  const VLMComposerAddress a("a@x.org"), b("b@x.org");
  const std::vector<CaretCase> cases = {
      {"two chips and jo, caret at the end", {a, b, std::string("jo")}, 4, 2, "jo"},
      {"caret inside the typed text", {a, b, std::string("jo")}, 3, 2, "jo"},
      {"one object, wherever the caret", {std::string("jo")}, 7, 0, "jo"},
      {"one chip", {a}, 1, 0, std::nullopt},
      {"nothing", {}, 0, 0, std::nullopt},
      {"caret on the first chip", {a, b, std::string("jo")}, 1, 0, std::nullopt},
      {"past the last object", {a, b}, 5, 2, std::nullopt},
      {"characters, not bytes", {a, std::string("zoé")}, 4, 1, "zoé"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VLMRecipientTokenizer::edited_token_index(c.objects, c.caret), c.index);
    EXPECT_EQ(VLMRecipientTokenizer::edited_token_text(c.objects, c.caret), c.text);
  }
}

TEST(RecipientTokenizer, TheModelGetsOnlyFinishedTokens) {
  const VLMComposerAddress a("a@x.org");
  const auto addresses = VLMRecipientTokenizer::addresses({std::string("typ"), a, std::string("ing")});
  ASSERT_EQ(addresses.size(), 1u);
  EXPECT_EQ(addresses[0], a);
}

}  // namespace

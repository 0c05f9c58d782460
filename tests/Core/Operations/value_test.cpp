/*
 * Checks the value wrapper that operations pass around: what counts as absent, how the stored type
 * is kept, whether copies stand alone, and which text each kind of value gives. The text cases run
 * from plain scalars and nested lists to structs with and without a vlm_text function of their
 * own.
 */
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMValue.h"

#include <gtest/gtest.h>

namespace value_test {
struct Shadow {
  std::string mail;
  std::string token;
};
// What a shadow chooses to show: never its token.
std::string vlm_text(const Shadow& shadow) { return "Shadow(" + shadow.mail + ")"; }
// Has no vlm_text, so its text is the type name in angle brackets and the member's content does
// not show.
struct Opaque {
  std::string secret = "s3cr3t";
};
}  // namespace value_test

TEST(VLMValue, AbsentForNothingEmptyOptionalsAndNullPointers) {
  EXPECT_FALSE(VLMValue().has_value());
  EXPECT_FALSE(VLMValue(std::nullopt).has_value());
  EXPECT_FALSE(VLMValue(std::optional<int>()).has_value());
  EXPECT_FALSE(VLMValue(std::shared_ptr<int>()).has_value());
  EXPECT_FALSE(VLMValue(nullptr).has_value());
  EXPECT_EQ(VLMValue().text(), "nil");
  EXPECT_EQ(VLMValue().type(), typeid(void));
  EXPECT_EQ(VLMValue(std::optional<int>(4)).as<int>(), 4);  // a present optional holds its value
}

TEST(VLMValue, KeepsItsTypeAndRecognisesLists) {
  VLMValue text = "abc";
  EXPECT_TRUE(text.is<std::string>());
  EXPECT_EQ(text.type(), typeid(std::string));
  EXPECT_EQ(text.get<int>(), nullptr);
  // The nested list counts as one element, so the size below is 3 and not a flattened count.
  VLMValue list = VLMValueList{1, "two", VLMValueList{3.5}};
  ASSERT_TRUE(list.is_list());
  EXPECT_EQ(list.list()->size(), 3u);
  EXPECT_FALSE(VLMValue(1).is_list());
}

TEST(VLMValue, ACopyKeepsTheValueAfterTheOriginalChangesOrGoes) {
  VLMValue copy;
  {
    VLMValue original = VLMValueList{std::string(1000, 'x'), 2};
    copy = original;
    // The copy must survive both this reassignment and the end of the block, where the original is
    // destroyed.
    original = VLMValue(3);
    EXPECT_EQ(original.as<int>(), 3);
  }
  ASSERT_TRUE(copy.is_list());
  EXPECT_EQ(copy.list()->at(0).as<std::string>(), std::string(1000, 'x'));
  EXPECT_EQ(copy.list()->at(1).as<int>(), 2);
}

TEST(VLMValue, TextForms) {
  using value_test::Opaque;
  using value_test::Shadow;
  struct Case {
    VLMValue value;
    std::string expected;
  };
  // One table covers all forms; an empty inner list still prints its brackets, as in "[1, [], x]".
  const Case cases[] = {
      {true, "true"},
      {int64_t{-12}, "-12"},
      {std::string("inbox"), "inbox"},
      {VLMValueList{1, VLMValueList{}, std::string("x")}, "[1, [], x]"},
      {VLMError(data_error::missing_thread), "data_error.missing_thread"},
      {Shadow{"a@b.c", "tok"}, "Shadow(a@b.c)"},
      {std::make_shared<Shadow>(Shadow{"d@e.f", "tok"}), "Shadow(d@e.f)"},
      {Opaque{}, "<value_test::Opaque>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.text(), c.expected);
}

// The page-call form, its base64 both ways, and the reading of a page's yes-or-no answer.
#include "Platform/Web/PageCall.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

using nova::web::base64_decode;
using nova::web::base64_encode;
using nova::web::page_call_script;

namespace {

// The text between "('" and "')" of a call script.
std::string quoted_argument(const std::string& script) {
  // Takes the first opening and the last closing marker, so a stray quote in between stays in the
  // result and fails the caller's alphabet check.
  const auto open = script.find("('");
  const auto close = script.rfind("')");
  // Without both markers in order, the substr arithmetic would wrap around and cut out an
  // arbitrary piece. The angle brackets in the text returned instead are not base64 characters, so
  // the caller fails clearly.
  if (open == std::string::npos || close == std::string::npos || close < open) return "<malformed>";
  return script.substr(open + 2, close - open - 2);
}

TEST(PageCall, WithoutAnArgumentTheNameIsCalledBare) {
  // A null pointer means no argument. This form ends in a semicolon, while the form with an
  // argument ends right after its closing parenthesis.
  EXPECT_EQ(page_call_script("vlm_hide_thread_expander", nullptr), "vlm_hide_thread_expander();");
}

TEST(PageCall, AnArgumentTravelsAsBase64OfItsJsonOnly) {
  // Holds both kinds of quote, backslashes, a newline and a sequence that would close the call
  // early if it were pasted in raw, plus text beyond ASCII to check that the bytes survive as
  // UTF-8.
  const nlohmann::json argument = {{"html", "<a href='x'>\"quoted\" \\ back\\slash</a>\n');alert(1);//"},
                                   {"name", "é ü 漢"}};
  const std::string script = page_call_script("vlm_inject_expand_thread", &argument);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(script.rfind("vlm_inject_expand_thread('", 0), 0u) << script;
  EXPECT_EQ(script.substr(script.size() - 2), "')");
  const std::string inner = quoted_argument(script);
  EXPECT_EQ(inner.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="), std::string::npos)
      << inner;
  const auto decoded = base64_decode(inner);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(nlohmann::json::parse(*decoded), argument);
}

TEST(PageCall, AnArgumentJsonCannotCarryThrowsBeforeAnyScriptIsMade) {
  // Broken UTF-8, NaN and infinity have no JSON form. Bare texts and numbers do have one, but are
  // refused as well: the arguments accepted in these tests are objects and arrays.
  const nlohmann::json cases[] = {
      nlohmann::json{{"name", std::string("\xff\xfe not UTF-8")}},
      nlohmann::json{{"wait", std::numeric_limits<double>::quiet_NaN()}},
      nlohmann::json::array({std::numeric_limits<double>::infinity()}),
      nlohmann::json("a bare text"),
      nlohmann::json(42),
  };
  for (const auto& argument : cases) {
    EXPECT_THROW(page_call_script("vlm_set_icon", &argument), nova::web::PageCallError) << argument.type_name();
  }
  const nlohmann::json array = nlohmann::json::array({1, "two"});
  EXPECT_NO_THROW(page_call_script("vlm_list", &array));
}

TEST(PageCall, Base64RoundTripsAndRefusesEverythingButStrictText) {
  // Lengths 0 to 3 go through each amount of padding. The text with a NUL gives its length, 11,
  // since the NUL would otherwise end it.
  for (const std::string& bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                  std::string("\x00\xff\x10 zguid-1", 11), std::string("?>?>?>")}) {
    EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
  }
  EXPECT_EQ(base64_encode("ab"), "YWI=");
  // The last six bits are all ones, index 63, which is "/" in the standard alphabet and "_" in the
  // URL-safe one.
  EXPECT_EQ(base64_encode("?>?"), "Pz4/");
  struct Bad {
    const char* text;
    const char* why;
  };
  // "YWI=" ends in I, 001000, whose last two bits are unused and zero. "YWJ=" ends in J, 001001,
  // and would give the same "ab", so accepting it would allow two texts for the same bytes.
  for (const Bad& bad : {Bad{"YWI", "length"}, Bad{"YW I=", "blank"}, Bad{"YWI=\n", "line break"},
                         Bad{"YW=I", "padding inside"}, Bad{"YWJ=", "bits past the data"}, Bad{"YQ==YQ==", "padding then data"},
                         Bad{"YW-_", "URL-safe alphabet"}, Bad{"Y===", "three pads"}, Bad{"!!!!", "no alphabet"}}) {
    EXPECT_FALSE(base64_decode(bad.text)) << bad.why;
  }
}

TEST(PageCall, AYesOrNoAnswer) {
  struct Case {
    std::optional<std::string> json;
    std::optional<std::string> error;
    bool called;
    bool value;
  };
  // Only a JSON true or false, or an error, reaches the callback; an error arrives with the value
  // false. For any other answer listed here the callback is not called at all.
  const Case cases[] = {
      {"true", std::nullopt, true, true},       {"false", std::nullopt, true, false},
      {"\"true\"", std::nullopt, false, false}, {"null", std::nullopt, false, false},
      {std::nullopt, std::nullopt, false, false}, {"1", std::nullopt, false, false},
      {std::nullopt, "ReferenceError", true, false},
  };
  for (const Case& c : cases) {
    bool called = false;
    // Starts as true, so an expected false must really have been delivered.
    bool value = true;
    std::optional<std::string> error;
    nova::web::js_result_to_bool(c.json, c.error, [&](bool v, std::optional<std::string> e) {
      called = true;
      value = v;
      error = std::move(e);
    });
    EXPECT_EQ(called, c.called) << c.json.value_or("(none)");
    if (c.called) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(error, c.error);
    }
  }
}

}  // namespace

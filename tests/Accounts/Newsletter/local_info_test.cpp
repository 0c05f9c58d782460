/*
 * Checks how VLMLocalInfo answers is_eu() from its stored facts and the default locale, and how
 * update_from_lookup takes over the outcome of a finished lookup. The is_eu() cases are a table
 * run on fresh objects. The update tests start from four filled fields and hand over an operation
 * that was finished by hand, so neither a queue nor a network is involved. A map replaces the
 * fields; an error or another kind of result leaves them as they were.
 */
#include "Accounts/Newsletter/VLMLocalInfo.h"
#include "Accounts/Newsletter/VLMLocalInfoOperation.h"
#include "Core/Errors/VLMErrorEnums.h"

#include "NewsletterStubs.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using nova::test::DefaultLocale;

// One source inside is enough, and a source outside does not overrule another: "us" with fr_FR is
// true because of the locale, and "CH" with "EU" because of the continent. The codes match in
// either case of letters.
TEST(LocalInfo, IsEuReadsTheLookedUpCountryThenTheLocaleThenTheContinent) {
  struct Case {
    const char* name;
    std::optional<std::string> country_code;
    std::optional<std::string> continent_code;
    const char* locale;
    bool eu;
  } const cases[] = {
      {"Great Britain in lower case", "gb", std::nullopt, "en_US", true},
      {"Europe in lower case, no country", std::nullopt, "eu", "en_US", true},
      {"nothing known, locale outside", std::nullopt, std::nullopt, "en_US", false},
      {"nothing known, locale inside", std::nullopt, std::nullopt, "de_DE", true},
      {"country outside, locale inside", "us", std::nullopt, "fr_FR", true},
      {"country outside, continent Europe", "CH", "EU", "en_US", true},
      {"country and continent outside", "CH", "NA", "en_US", false},
      {"locale without a country", std::nullopt, std::nullopt, "fr", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DefaultLocale locale(c.locale);
    // A new object for each case, so that no code is left over from the case before.
    VLMLocalInfo info;
    info.set_my_country_code(c.country_code);
    info.set_my_continent_code(c.continent_code);
    EXPECT_EQ(info.is_eu(), c.eu);
  }
}

class UpdateFromLookup : public ::testing::Test {
 protected:
  // The four fields start filled, so that a field that was cleared can be told from one that was
  // not touched. expect_unchanged repeats these values and has to change with them.
  void SetUp() override {
    info_.set_my_ip("192.0.2.1");
    info_.set_my_country_code("DE");
    info_.set_my_country_name("Germany");
    info_.set_my_continent_code("EU");
  }
  // A finished lookup operation with that result and error.
  static std::shared_ptr<VLMLocalInfoOperation> finished(VLMValue result, std::optional<VLMError> error) {
    auto op = std::make_shared<VLMLocalInfoOperation>();
    // Keeps the operation from logging its error on finishing, so that the text captured in the
    // error test comes from update_from_lookup.
    op->log_error = false;
    op->finish(std::move(result), std::move(error));
    return op;
  }
  void expect_unchanged() {
    EXPECT_EQ(info_.my_ip(), "192.0.2.1");
    EXPECT_EQ(info_.my_country_code(), "DE");
    EXPECT_EQ(info_.my_country_name(), "Germany");
    EXPECT_EQ(info_.my_continent_code(), "EU");
  }
  VLMLocalInfo info_;
};

TEST_F(UpdateFromLookup, AMapReplacesAllFourFieldsAndAMissingKeyClearsItsField) {
  // Two of the four keys are given: "ip" and "country" overwrite their fields, and the absent
  // country and continent codes empty theirs instead of keeping "DE" and "EU".
  VLMLocalInfo::update_from_lookup(*finished(VLMLookupMap{{"ip", "2001:db8::1"}, {"country", "France"}}, std::nullopt),
                                   info_);
  EXPECT_EQ(info_.my_ip(), "2001:db8::1");
  EXPECT_EQ(info_.my_country_name(), "France");
  EXPECT_FALSE(info_.my_country_code());
  EXPECT_FALSE(info_.my_continent_code());
}

TEST_F(UpdateFromLookup, AnErrorIsLoggedAndChangesNothing) {
  nova::test::LogCapture log;
  // The error comes with an empty map, which by itself would clear the four fields. That they stay
  // shows that the error is looked at first.
  VLMLocalInfo::update_from_lookup(*finished(VLMLookupMap{}, VLMError(data_error::missing_data)), info_);
  expect_unchanged();
  EXPECT_NE(log.text().find("VLMAllIpOperation "), std::string::npos);
}

TEST_F(UpdateFromLookup, AnyOtherResultChangesNothing) {
  // A bare address text is ignored as well, although it could be read as an address: the facts are
  // taken from a map or not at all.
  for (VLMValue result : {VLMValue(), VLMValue(std::string("192.0.2.9")), VLMValue(42)}) {
    SCOPED_TRACE(result.text());
    VLMLocalInfo::update_from_lookup(*finished(result, std::nullopt), info_);
    expect_unchanged();
  }
}

}  // namespace

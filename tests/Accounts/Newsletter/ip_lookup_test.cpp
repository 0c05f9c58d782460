/*
 * Runs the address and country lookups against stubbed services and checks which requests go out
 * and how the operations finish. A test sets the stub answers (check_page, echo_answer,
 * country_answer), runs an operation on the fixture's queue, then reads its result, its error and
 * the recorded requests. The cases build up from single lookups, through the fallback from check
 * page to echo service, to the map of facts that is copied into VLMLocalInfo::shared(). The shared
 * facts and settings are read while an operation runs, so a test has to set or clear them before
 * it.
 */
#include "Accounts/Newsletter/VLMAllIpOperation.h"
#include "Accounts/Newsletter/VLMCountryCodeOperation.h"
#include "Accounts/Newsletter/VLMGetDynIpOperation.h"
#include "Accounts/Newsletter/VLMGetMyIpOperation.h"
#include "Accounts/Newsletter/VLMLocalInfoOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMOperationChain.h"

#include "NewsletterStubs.h"

#include <nlohmann/json.hpp>

namespace {

using nova::test::NewsletterStubs;
using nova::test::StubRequest;

class IpLookupTest : public NewsletterStubs {
 protected:
  // A country lookup run right after an operation that finishes with `before`.
  std::shared_ptr<VLMCountryCodeOperation> country_after(VLMValue before) {
    auto previous = std::make_shared<VLMBaseOperation>();
    // The block finishes the operation itself, so `before` is handed on as if a real lookup had
    // found it. It is captured by copy because the block runs on the queue.
    previous->set_execute_block([before](VLMBaseOperation& op) { op.finish(before, std::nullopt); });
    auto country = std::make_shared<VLMCountryCodeOperation>();
    // The order in the list is the order of the chain: `previous` has to be finished before
    // `country` can read its result.
    add_chain(queue_, {previous, country});
    queue_.wait_until_all_operations_are_finished();
    return country;
  }
  std::vector<std::string> asked_ips() {
    std::vector<std::string> ips;
    for (const auto& request : requests()) {
      // at() throws when "ip" is absent, so a country request without an address fails the test
      // instead of being skipped. The order of the requests is kept.
      if (request.path == "/country") ips.push_back(request.query.at("ip"));
    }
    return ips;
  }
};

// An empty `address` together with a false `missing_data` means that the operation finishes with
// neither a text nor an error, which is how a readable page without one clear address ends.
struct PageCase {
  const char* name;
  std::optional<std::string> page;
  std::optional<std::string> address;  // what the check page gives
  bool missing_data;                   // the check page fails with data_error.missing_data
};

TEST_F(IpLookupTest, CheckPageGivesTheTextAfterItsOnlyAddressMarker) {
  // In "blanks and tabs" the text from the marker to the next "<" is " \t 2001:db8::5 \t ", and
  // trimming leaves 2001:db8::5. Trimming takes blanks and tabs but not line breaks, so the third
  // case keeps both of its "\n".
  const PageCase cases[] = {
      {"address and tag", "<html><body>Current IP Address: 198.51.100.7</body></html>", "198.51.100.7", false},
      {"blanks and tabs", "Address: \t 2001:db8::5 \t <br>", "2001:db8::5", false},
      {"line breaks stay", "Address:\n198.51.100.7\n</p>", "\n198.51.100.7\n", false},
      {"no tag after it", "Address: 198.51.100.7  ", "198.51.100.7", false},
      {"empty address", "Address: \t<b>", "", false},
      {"marker twice", "Address: 198.51.100.7 Address: 198.51.100.8", std::nullopt, false},
      {"no marker", "<html>Your IP is 198.51.100.7</html>", std::nullopt, false},
      {"empty answer", std::nullopt, std::nullopt, true},
      {"not UTF-8", std::string("\xff\xfe Address: 198.51.100.7"), std::nullopt, true},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    check_page = c.page;
    auto op = run(std::make_shared<VLMGetDynIpOperation>());
    // An empty text and no text are different outcomes: "Address: \t<b>" gives "", while two
    // markers give no value.
    EXPECT_EQ(op->result().as<std::string>(), c.address);
    EXPECT_EQ(op->error().has_value(), c.missing_data);
    if (c.missing_data) {
      EXPECT_TRUE(op->error() && op->error()->is(data_error::missing_data));
    }
  }
}

// An empty address still counts as an answer of the check page, so it does not lead to the echo
// service. Two markers, no marker or a failed page do, and the page's own error is then dropped.
TEST_F(IpLookupTest, EchoServiceIsAskedOnlyWhenTheCheckPageGivesNoAddress) {
  struct Case {
    const char* name;
    std::optional<std::string> page;
    bool echo_asked;
  } const cases[] = {
      {"address on the page", "Current IP Address: 198.51.100.7</body>", false},
      {"empty address on the page", "Current IP Address: </body>", false},
      {"marker twice", "Address: 1 Address: 2", true},
      {"no marker", "<html>nothing</html>", true},
      {"check page down", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check_page = c.page;
    // The recorded requests pile up over the cases. The first case leaves one, so the second
    // starts with `before` = 1 and must cut that one off to see its own.
    auto before = requests().size();
    auto op = run(std::make_shared<VLMAllIpOperation>());
    EXPECT_FALSE(op->error());
    auto asked = paths();
    asked.erase(asked.begin(), asked.begin() + static_cast<long>(before));
    if (c.echo_asked) {
      EXPECT_EQ(asked, (std::vector<std::string>{"/cgi-bin/check_ip.cgi", "/echo"}));
      ASSERT_TRUE(op->result().is<nlohmann::json>());
      // The type of the result shows its source: a JSON object comes from the echo service, a
      // plain text from the check page. Code that reads the result has to handle both.
      EXPECT_EQ(op->result().get<nlohmann::json>()->at("ip"), "203.0.113.9");
    } else {
      EXPECT_EQ(asked, std::vector<std::string>{"/cgi-bin/check_ip.cgi"});
      EXPECT_TRUE(op->result().is<std::string>());
    }
  }
}

// Both services get the same answer, because both lookups must treat it alike. Valid JSON that is
// no object counts as missing data, while text that does not parse keeps the parser's error.
TEST_F(IpLookupTest, JsonLookupsAcceptOnlyAnObject) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    bool object;
    bool missing_data;  // else the JSON reader's error
  } const cases[] = {
      {"object", R"({"ip":"203.0.113.9"})", true, false},
      {"list", "[1,2]", false, true},
      {"text", R"("203.0.113.9")", false, true},
      {"empty answer", std::nullopt, false, true},
      {"not JSON", "<html>busy</html>", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    echo_answer = c.answer;
    country_answer = c.answer;
    auto echo = run(std::make_shared<VLMGetMyIpOperation>());
    auto country = std::make_shared<VLMCountryCodeOperation>();
    // Without an address the country lookup would fail with missing_data before asking, and the
    // stubbed answer would not be tested.
    country->ip = "198.51.100.7";
    run(country);
    // The casts give both pointers one type, which the braced list needs.
    for (VLMUrlConnOperation* op : {static_cast<VLMUrlConnOperation*>(echo.get()), static_cast<VLMUrlConnOperation*>(country.get())}) {
      EXPECT_EQ(op->result().is<nlohmann::json>(), c.object);
      EXPECT_EQ(op->error().has_value(), !c.object);
      if (c.missing_data) {
        EXPECT_TRUE(op->error() && op->error()->is(data_error::missing_data));
      } else if (!c.object) {
        EXPECT_TRUE(op->error() && op->error()->domain() == "json");
      }
    }
  }
}

TEST_F(IpLookupTest, CountryLookupAsksAboutTheFirstAddressLiteralItFinds) {
  // Its own address first, then the shared one, then what the operation before it found.
  VLMLocalInfo::shared().set_my_ip("192.0.2.20");
  auto own = std::make_shared<VLMCountryCodeOperation>();
  own->ip = "192.0.2.10";
  run(own);
  run(std::make_shared<VLMCountryCodeOperation>());
  // The shared address ranks above the previous result and would hide it in the next two lookups.
  VLMLocalInfo::shared().set_my_ip(std::nullopt);
  // The previous result may be an object with an "ip" member, as the echo service gives, or a bare
  // text, as the check page gives. Both forms are tried.
  country_after(nlohmann::json{{"ip", "2001:db8::30"}});
  country_after(std::string("192.0.2.40"));
  EXPECT_EQ(asked_ips(), (std::vector<std::string>{"192.0.2.10", "192.0.2.20", "2001:db8::30", "192.0.2.40"}));

  const StubRequest first = requests().front();
  EXPECT_EQ(first.query.at("auth"), kToken);
  // Two parameters, "ip" and "auth", and nothing besides.
  EXPECT_EQ(first.query.size(), 2u);
  EXPECT_TRUE(own->result().is<nlohmann::json>());
}

TEST_F(IpLookupTest, TextThatIsNoAddressLiteralNeverReachesTheQuery) {
  auto skipped = std::make_shared<VLMCountryCodeOperation>();
  // A value that is no address literal as a whole is passed over, not cut down to its valid start.
  // The lookup goes on to the next source, here the shared address.
  skipped->ip = "192.0.2.1&auth=stolen";
  VLMLocalInfo::shared().set_my_ip("192.0.2.50");
  run(skipped);
  EXPECT_EQ(asked_ips(), std::vector<std::string>{"192.0.2.50"});
  VLMLocalInfo::shared().set_my_ip(std::nullopt);

  // An empty text, a host with a path, an address with a trailing blank, a number as "ip" and no
  // result at all. With no other source left, each must end in missing_data.
  for (VLMValue before : {VLMValue(std::string("")), VLMValue(std::string("evil.example/x?")),
                          VLMValue(nlohmann::json{{"ip", "198.51.100.7 "}}), VLMValue(nlohmann::json{{"ip", 7}}),
                          VLMValue()}) {
    SCOPED_TRACE(before.text());
    auto op = country_after(before);
    ASSERT_TRUE(op->error());
    EXPECT_TRUE(op->error()->is(data_error::missing_data));
  }
  // The one request is from the first half of the test; the five lookups in the loop added none.
  EXPECT_EQ(asked_ips().size(), 1u);
}

// With no marker on the page the address comes from the echo service, and the country service is
// then asked about that same address, 203.0.113.9. The maps are compared whole, so an extra key
// would fail too.
TEST_F(IpLookupTest, LookupMapTakesTheCountryServicesCodeOverTheEchoServices) {
  check_page = "no address here";
  auto op = std::make_shared<VLMLocalInfoOperation>();
  op->network_lookup = true;
  run(op);
  EXPECT_FALSE(op->error());
  ASSERT_TRUE(op->result().is<VLMLookupMap>());
  EXPECT_EQ(*op->result().get<VLMLookupMap>(), (VLMLookupMap{{"ip", "203.0.113.9"},
                                                             {"country_code", "FR"},
                                                             {"continent_code", "EU"},
                                                             {"country", "France"}}));
  EXPECT_EQ(asked_ips(), std::vector<std::string>{"203.0.113.9"});
}

// The number under "cc", the null and the list are left out of the map instead of being converted,
// so just "ip" and "continent_code" remain.
TEST_F(IpLookupTest, LookupMapKeepsOnlyTextMembers) {
  echo_answer = R"({"ip":"203.0.113.9","cc":7})";
  country_answer = R"({"country_code":null,"continent_code":"EU","country":["France"]})";
  check_page = std::nullopt;
  auto op = std::make_shared<VLMLocalInfoOperation>();
  op->network_lookup = true;
  run(op);
  EXPECT_EQ(*op->result().get<VLMLookupMap>(), (VLMLookupMap{{"ip", "203.0.113.9"}, {"continent_code", "EU"}}));
}

// Finding no address is a result, not an error: the operation finishes with an empty map. That
// matters to the complete block, because a map without a key clears the matching shared field,
// while an error would leave the old facts standing.
TEST_F(IpLookupTest, NoAddressAnywhereGivesAnEmptyMapThatClearsTheSharedFacts) {
  check_page = "no marker";
  echo_answer = std::nullopt;
  VLMLocalInfo& info = VLMLocalInfo::shared();
  info.set_my_country_code("DE");
  info.set_my_country_name("Germany");
  info.set_my_continent_code("EU");
  auto op = std::make_shared<VLMLocalInfoOperation>();
  op->network_lookup = true;
  op->set_complete_block(VLMLocalInfo::shared_update_block());
  run(op);
  EXPECT_FALSE(op->error());
  EXPECT_EQ(*op->result().get<VLMLookupMap>(), VLMLookupMap{});
  EXPECT_EQ(paths(), (std::vector<std::string>{"/cgi-bin/check_ip.cgi", "/echo"}));  // the country is never asked
  EXPECT_FALSE(info.my_ip());
  EXPECT_FALSE(info.my_country_code());
  EXPECT_FALSE(info.my_country_name());
  EXPECT_FALSE(info.my_continent_code());
}

// Without the lookup there is no map, not even an empty one, so the complete block finds nothing
// to copy and "DE" survives.
TEST_F(IpLookupTest, WithoutNetworkLookupNothingIsAskedAndTheSharedFactsStay) {
  VLMLocalInfo::shared().set_my_country_code("DE");
  auto op = std::make_shared<VLMLocalInfoOperation>();
  op->set_complete_block(VLMLocalInfo::shared_update_block());
  run(op);
  EXPECT_FALSE(op->result());
  EXPECT_FALSE(op->error());
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(VLMLocalInfo::shared().my_country_code(), "DE");
}

TEST_F(IpLookupTest, AnAddressThatDoesNotParseFailsWithInvalidUrl) {
  // In turn: no text, another scheme, no host, a blank in the path, a user name before the host,
  // and no scheme.
  for (const char* address : {"", "ftp://127.0.0.1", "http://", "http://127.0.0.1/a b", "http://user@127.0.0.1",
                              "127.0.0.1:8080"}) {
    SCOPED_TRACE(address);
    // The settings are copied, changed in one field and set again as a whole, so the other fields
    // keep the fixture's values.
    VLMNewsletterSettings settings = VLMNewsletterSettings::shared();
    settings.ip_echo_address = address;
    VLMNewsletterSettings::set_shared(settings);
    auto op = run(std::make_shared<VLMGetMyIpOperation>());
    ASSERT_TRUE(op->error());
    EXPECT_TRUE(op->error()->is(gmail_error::invalid_url));
  }
  EXPECT_TRUE(requests().empty());
}

}  // namespace

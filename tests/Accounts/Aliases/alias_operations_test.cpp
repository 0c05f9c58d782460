// The send-as calls as they are built and read, and the refresh operations' missing inputs.
#include "Accounts/Aliases/VLMAliasGetGmailOperation.h"
#include "Accounts/Aliases/VLMAliasListOperation.h"
#include "Accounts/Aliases/VLMAliasPatchGmailOperation.h"
#include "Accounts/Aliases/VLMGmailSendAs.h"
#include "Accounts/Aliases/VLMMultipleAliasListOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/OperationQueue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

using nlohmann::json;
using nova::google::Query;

namespace {

// Runs the build and hands back the VLMError it throws. If nothing is thrown, it records a failure
// without stopping the test and returns invalid_input, so the callers' checks for a data_error
// fail as well. Exceptions of another type pass through.
VLMError build_error(const std::function<void()>& build) {
  try {
    build();
  } catch (const VLMError& error) {
    return error;
  }
  ADD_FAILURE() << "the query was built";
  return VLMError(operation_error::invalid_input);
}

TEST(AliasQueries, AddressesArePercentEncodedIntoThePathAndThePatchSendsTheWholeResource) {
  VLMAliasGetGmailOperation get;
  // The address holds three characters that matter in a path: + becomes %2B, / becomes %2F and @
  // becomes %40. An unencoded slash would split the address into two path segments.
  get.send_as_mail = "a+b/c@example.org";
  const Query query = std::get<Query>(get.build_query());
  EXPECT_EQ(query.method, "GET");
  EXPECT_EQ(query.path, "/gmail/v1/users/me/settings/sendAs/a%2Bb%2Fc%40example.org");

  VLMAliasPatchGmailOperation patch;
  patch.send_as = vlm_send_as::from_json(
      R"({"sendAsEmail": "work@example.org", "displayName": "Work", "signature": "<b>W</b>", "isDefault": false,
          "treatAsAlias": true, "verificationStatus": "accepted", "smtpMsa": {"host": "smtp.example.org"}})");
  const Query written = std::get<Query>(patch.build_query());
  EXPECT_EQ(written.method, "PATCH");
  EXPECT_EQ(written.path, "/gmail/v1/users/me/settings/sendAs/work%40example.org");
  ASSERT_TRUE(written.json_body);
  // Both sides are parsed, so key order and spacing do not count, but the set of keys must match
  // exactly. The smtpMsa object of the input is therefore expected to be absent from the body.
  EXPECT_EQ(json::parse(*written.json_body),
            json::parse(R"({"sendAsEmail": "work@example.org", "displayName": "Work", "signature": "<b>W</b>",
                            "isDefault": false, "treatAsAlias": true, "verificationStatus": "accepted"})"));
}

TEST(AliasQueries, MissingAddressesAndResourcesFailWithTheirErrors) {
  VLMAliasGetGmailOperation get;
  EXPECT_TRUE(build_error([&] { get.build_query(); }).is(data_error::missing_email));

  VLMAliasPatchGmailOperation patch;
  EXPECT_TRUE(build_error([&] { patch.build_query(); }).is(data_error::missing_sendas));
  // A resource is now present but has no sendAsEmail, so the error moves on from missing_sendas to
  // missing_email: the path cannot be built without the address.
  patch.send_as = VLMGmailSendAs{};
  patch.send_as->displayName = "No address";
  EXPECT_TRUE(build_error([&] { patch.build_query(); }).is(data_error::missing_email));
}

TEST(AliasQueries, AnswersReadOnlyTheFieldsOfTheirTypeAndTextThatIsNotJsonFails) {
  // One good entry, one with wrongly typed fields and one that is no object at all. Each still
  // takes its place in the list, so the size stays 3 and a bad field only leaves that field unset.
  const VLMGmailSendAsList list = vlm_send_as::list_from_json(
      R"({"sendAs": [{"sendAsEmail": "a@example.org", "isPrimary": true, "signature": ""},
                     {"sendAsEmail": 7, "displayName": null, "isDefault": "yes"}, "not an object"]})");
  ASSERT_TRUE(list.sendAs);
  ASSERT_EQ(list.sendAs->size(), 3u);
  EXPECT_EQ((*list.sendAs)[0].sendAsEmail, "a@example.org");
  EXPECT_EQ((*list.sendAs)[0].isPrimary, true);
  // An empty signature is a value of its own and must not be read as an absent one.
  EXPECT_EQ((*list.sendAs)[0].signature, "");
  EXPECT_EQ((*list.sendAs)[1].sendAsEmail, std::nullopt);
  EXPECT_EQ((*list.sendAs)[1].displayName, std::nullopt);
  EXPECT_EQ((*list.sendAs)[1].isDefault, std::nullopt);
  EXPECT_EQ((*list.sendAs)[2].sendAsEmail, std::nullopt);

  // A missing key and a key that holds no array both leave the list unset, which differs from a
  // list with no entries.
  EXPECT_FALSE(vlm_send_as::list_from_json("{}").sendAs);
  EXPECT_FALSE(vlm_send_as::list_from_json(R"({"sendAs": {}})").sendAs);
  try {
    vlm_send_as::list_from_json("");
    ADD_FAILURE() << "an empty answer was read";
  } catch (const VLMError& error) {
    EXPECT_EQ(error.domain(), "json");
  }
}

TEST(AliasRefreshOperations, WithoutAccountsTheyFailWithMissingAccountAndAnEmptyListDoesNothing) {
  nova::OperationQueue queue("alias-operations-test");
  auto single = std::make_shared<VLMAliasListOperation>();
  auto several = std::make_shared<VLMMultipleAliasListOperation>();
  auto none = std::make_shared<VLMMultipleAliasListOperation>();
  // Set but empty, in contrast to the operation above it, whose list is never set: only the unset
  // list counts as a missing account.
  none->account_multiple_shadow = VLMAccountShadowList{};
  // The checks below read errors and states straight after this call, so they rely on the
  // operations having finished when it returns.
  queue.add_operations(std::vector<VLMOperationPtr>{single, several, none}, true);

  ASSERT_TRUE(single->error());
  EXPECT_TRUE(single->error()->is(data_error::missing_account));
  ASSERT_TRUE(several->error());
  EXPECT_TRUE(several->error()->is(data_error::missing_account));
  EXPECT_FALSE(none->error());
  EXPECT_TRUE(none->is_finished());
}

}  // namespace

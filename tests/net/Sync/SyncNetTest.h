// The base of the sync tests against google-fake: accounts stored as the add-account chain
// leaves them (Alice and Bob, signed in on the fake), the unified account with its folders,
// and readers of the stored folders and of the fake's request log.
#pragma once

#include "Accounts/StoredAccountNetTest.h"
#include "Accounts/Unified/VLMAllAccountCreateOperation.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Sync/Folders/VLMListFoldersConnOperation.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Queries/VLMAccountQueryUtility.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace nova::test {

class SyncNetTest : public StoredAccountNetTest {
 protected:
  using Counters = std::array<std::int64_t, 4>;  // messages total, messages unread, threads total, threads unread

  void make_unified_account() { run(std::vector{std::make_shared<VLMAllAccountCreateOperation>()}); }
  // The unified account, then Alice and Bob (in that order) with their folders listed.
  void store_alice_and_bob() {
    make_unified_account();
    alice = store_account(alice_mail, 1);
    bob = store_account(bob_mail, 2);
    for (const auto& shadow : {alice, bob}) list_folders(shadow);
  }
  std::shared_ptr<VLMAccountShadow> alice, bob;  // set by store_alice_and_bob

  // The account's labels stored as folders, without their counters, as the add-account chain
  // leaves them.
  void list_folders(const std::shared_ptr<VLMAccountShadow>& shadow) {
    auto listing = std::make_shared<VLMListFoldersConnOperation>();
    listing->account_shadow = shadow;
    listing->calculate_counters = false;
    run(std::vector{listing});
    ASSERT_FALSE(listing->error());
  }

  template <class Op>
  std::shared_ptr<Op> run_one(std::shared_ptr<Op> op) {
    run(std::vector{op});
    return op;
  }

  // The account's folders: label id → folder (read inside `read`).
  template <class Read>
  auto with_folder(const std::shared_ptr<VLMAccountShadow>& shadow, const std::string& label_id, Read read) {
    return stack().perform_read([&](nova::data::Transaction& t) {
      return read(VLMAccountUtility::folder_with_label_id(shadow->account.in(t), label_id));
    });
  }
  Counters counters(const std::shared_ptr<VLMAccountShadow>& shadow, const std::string& label_id) {
    return with_folder(shadow, label_id, [](const VLMFolder& f) {
      return Counters{f.gmailMessagesTotal(), f.gmailMessagesUnread(), f.gmailThreadsTotal(), f.gmailThreadsUnread()};
    });
  }
  Counters unified_counters(folder_type type) {
    return stack().perform_read([&](nova::data::Transaction& t) {
      const VLMFolder f =
          VLMAccountUtility::folder_of_type(VLMAccountQueryUtility::fetch_all_account(t), raw_value(type));
      return Counters{f.gmailMessagesTotal(), f.gmailMessagesUnread(), f.gmailThreadsTotal(), f.gmailThreadsUnread()};
    });
  }
  // The counters the fake gives for one of an account's labels.
  Counters fake_counters(const std::string& mail, const std::string& label_id) {
    const Reply reply = client().get(gmail + "/labels/" + label_id, client().token_for(mail));
    EXPECT_EQ(reply.status, 200) << reply.body;
    return Counters{reply.json.value("messagesTotal", -1), reply.json.value("messagesUnread", -1),
                    reply.json.value("threadsTotal", -1), reply.json.value("threadsUnread", -1)};
  }
  static Counters plus(Counters a, const Counters& b) {
    for (size_t i = 0; i < a.size(); ++i) a[i] += b[i];
    return a;
  }

  // The logged Gmail requests as "api_method account [batch part]", in order.
  std::vector<nlohmann::json> gmail_requests() {
    std::vector<nlohmann::json> gmail_only;
    for (const auto& request : requests()) {
      const std::string method = request.value("api_method", "");
      if (method.rfind("gmail.", 0) == 0 || method == "batch") gmail_only.push_back(request);
    }
    return gmail_only;
  }
  // The label ids of the labels.get parts of the batch with that sequence number, in order.
  std::vector<std::string> batch_labels(int batch_seq) {
    std::vector<std::string> ids;
    for (const auto& request : requests()) {
      if (request.value("batch", -1) != batch_seq) continue;
      EXPECT_EQ(request.value("api_method", ""), "gmail.users.labels.get");
      const std::string path = request.value("path", "");
      ids.push_back(path.substr(path.rfind('/') + 1));
    }
    return ids;
  }
};

}  // namespace nova::test

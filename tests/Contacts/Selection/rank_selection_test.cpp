// The rank operation reads the selected folder from the copy the account manager publishes,
// while the main thread changes the selection.
#include "Accounts/Manager/AccountsFixture.h"
#include "Contacts/Ranking/VLMContactRankDataOperation.h"
#include "Contacts/Records/VLMContactList.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <map>

namespace {

class RankSelectionTest : public AccountsFixture {
 protected:
  // An account with its Inbox and Sent folders, and a thread with an older message from ann in
  // the Inbox and a newer one from bob in Sent only.
  void SetUp() override {
    AccountsFixture::SetUp();
    account = add_account("me@example.com", 0);
    sent = add_folder(account, "SENT", folder_type::sent);
    inbox = inbox_of(account);
    thread = stack->perform_sync([&](nova::data::Transaction& t) {
      VLMThread entity = VLMThread::create(t);
      entity.set_account(account.in(t));
      entity.set_gmailThreadId(std::string("thread"));
      add_message(t, entity, "ann@x.org", 100, inbox.in(t));
      add_message(t, entity, "bob@x.org", 200, sent.in(t));
      VLMThreadUtility::refresh_thread(entity, t);
      return VLMThreadShadow::make(entity);
    });
  }

  void add_message(nova::data::Transaction& t, const VLMThread& owner, const std::string& from, int seconds,
                   const VLMFolder& folder) {
    VLMMessage m = VLMMessage::create(t);
    m.set_account(owner.account());
    m.set_gmailMessageId(from);
    m.set_date(nova::data::date_from_stored(seconds * 1'000'000LL));
    m.set_folders({folder});
    VLMAddress sender = VLMAddress::create(t);
    sender.set_mail(from);
    m.set_from(sender);
    m.set_thread(owner);
  }

  std::shared_ptr<VLMContactRankDataOperation> rank_thread() {
    auto op = std::make_shared<VLMContactRankDataOperation>();
    op->thread_shadow = thread;
    op->rank_mode = contact_rank::rank_star;
    op->selected_folder = manager->published_folder;
    return op;
  }

  // The mails of the contacts a finished operation ranked.
  static std::vector<std::string> ranked(const VLMBaseOperation& op) {
    std::vector<std::string> mails;
    for (const auto& c : vlm_contact_list(op.result()).value_or(VLMContactShadowList{})) mails.push_back(c->mail.value_or(""));
    return mails;
  }

  std::vector<std::string> run_rank() {
    auto op = rank_thread();
    queue.add_operation(op);
    op->wait_until_finished();
    EXPECT_FALSE(op->error());
    return ranked(*op);
  }

  VLMAccountRef account;
  VLMFolderRef inbox, sent;
  std::shared_ptr<VLMThreadShadow> thread;
};

TEST_F(RankSelectionTest, EverySelectionChangeIsPublished) {
  manager->select_folder(sent, false);
  EXPECT_EQ(manager->published_folder->folder().id(), sent.id());
  EXPECT_EQ(run_rank(), std::vector<std::string>{"bob@x.org"});

  manager->select_account(VLMAccountRef(), false);
  EXPECT_FALSE(manager->published_folder->folder());
  manager->select_account(account, false);  // selects the account's Inbox
  EXPECT_EQ(manager->published_folder->folder().id(), inbox.id());
  EXPECT_EQ(run_rank(), std::vector<std::string>{"ann@x.org"});

  manager->select_folder(VLMFolderRef(), false);
  EXPECT_FALSE(manager->published_folder->folder());
  EXPECT_EQ(run_rank(), std::vector<std::string>{"bob@x.org"});  // no folder: the newest message

  // The process-wide manager publishes where the operation looks by default.
  EXPECT_EQ(VLMAccountManager::shared()->published_folder, VLMPublishedFolder::shared());
  EXPECT_EQ(VLMContactRankDataOperation().selected_folder, VLMPublishedFolder::shared());
}

TEST_F(RankSelectionTest, OperationsRankTheSelectedFoldersMessageWhileTheMainThreadChangesTheSelection) {
  constexpr int kOperations = 200;
  std::vector<std::shared_ptr<VLMContactRankDataOperation>> ops;
  for (int i = 0; i < kOperations; ++i) ops.push_back(rank_thread());
  manager->select_folder(inbox, false);
  for (const auto& op : ops) queue.add_operation(op);

  auto all_finished = [&] {
    return std::all_of(ops.begin(), ops.end(), [](const auto& op) { return op->is_finished(); });
  };
  int changes = 0;
  for (; !all_finished() && changes < 100'000; ++changes) manager->select_folder(changes % 2 ? inbox : sent, false);
  ASSERT_TRUE(all_finished()) << "still running after " << changes << " selection changes";

  // Each operation ranked the sender of the message one of the two folders shows.
  std::map<std::string, int> stars;
  for (const auto& op : ops) {
    EXPECT_FALSE(op->error());
    const std::vector<std::string> mails = ranked(*op);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mails[0] == "ann@x.org" || mails[0] == "bob@x.org") << mails[0];
    ++stars[mails[0]];
  }
  const std::map<std::string, int> ranks = stack->perform_read([](nova::data::Transaction& t) {
    std::map<std::string, int> by_mail;
    for (const VLMContact& c : VLMContact::fetch(t, VLMContact::request())) by_mail[c.mail().value_or("")] += c.rank();
    return by_mail;
  });
  int total = 0;
  for (const auto& [mail, count] : stars) {
    EXPECT_EQ(ranks.at(mail), 5 * count) << mail;
    total += count;
  }
  EXPECT_EQ(total, kOperations);
}

}  // namespace

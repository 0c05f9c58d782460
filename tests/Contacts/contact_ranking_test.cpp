/*
 * Checks how opening, trashing, starring and sending mail move the ranks of the contacts behind
 * its addresses. The first tests call VLMContactUtility::rank_message inside a store transaction
 * and look at the contacts it returns, their new ranks and the thread's last_change_date. The
 * RankOperationTest cases go through VLMContactRankDataOperation, which first has to settle on a
 * message, either a given one or one picked from a thread with the help of the selected folder.
 * Where a test calls rows() after in_store, it compares what the finished transaction left behind.
 */
#include "Contacts/Ranking/VLMContactRankDataOperation.h"
#include "ContactsFixture.h"

#include <chrono>

namespace {

using ContactRankingTest = ContactsFixture;

// Has to differ from now(): a thread that no ranking touched keeps this value, a ranked one gets
// now(), and the checks tell the two apart by it.
const nova::data::Date kEarlier = at(1000);

// The thread's last_change_date, set to a known value before the event.
void mark_thread(const VLMMessage& m) { m.thread().set_last_change_date(kEarlier); }

// The rank is set in a second step because insert_contacts takes none. Every contact made here has
// the same identifier, so only mail and names keep two of them apart.
VLMContact known(Transaction& t, const std::string& mail, const std::string& first, const std::string& last, int rank) {
  VLMContact c = VLMContactUtility::insert_contacts(mail, first, last, "id", "Contacts", 1, "", false, t);
  c.set_rank(rank);
  return c;
}

// Walks the open count across its limit: at 0 and 1 the rank goes from 0 to 1 and the thread's
// date moves, at 2 and 3 neither changes.
TEST_F(ContactRankingTest, OpeningCountsOnlyWhileTheMessageWasOpenedFewerThanTwoTimes) {
  for (int opened : {0, 1, 2, 3}) {
    in_store([&](Transaction& t, const Mailbox& mailbox) {
      VLMContact ann = known(t, "ann@x.org", "Ann", "Lee", 0);
      VLMMessage m = message(t, mailbox, address(t, "ann@x.org", "Ann Lee"), opened);
      mark_thread(m);
      const std::vector<VLMContact> moved = VLMContactUtility::rank_message(m, contact_rank::rank_open, t);
      if (opened < 2) {
        // The list holds the contacts that moved, and ann, fetched before the event, compares
        // equal to the one returned and shows its new rank.
        EXPECT_EQ(moved, std::vector<VLMContact>{ann}) << opened;
        EXPECT_EQ(ann.rank(), 1);
        EXPECT_EQ(m.thread().last_change_date(), now());
      } else {
        EXPECT_TRUE(moved.empty()) << opened;
        EXPECT_EQ(ann.rank(), 0);
        EXPECT_EQ(m.thread().last_change_date(), kEarlier);
      }
      // Without this, known() in the next round would find this row again by its mail and name
      // instead of inserting a fresh one.
      t.delete_object(ann.object());
    });
  }
}

// Trash takes 1 from the rank, but a single earlier opening is enough to cancel that, where the
// opening event itself still counts at 1.
TEST_F(ContactRankingTest, TrashCountsOnlyForNeverOpenedMailAndCreatesNoContact) {
  in_store([&](Transaction& t, const Mailbox& mailbox) {
    VLMContact ann = known(t, "ann@x.org", "Ann", "Lee", 0);
    VLMMessage opened_once = message(t, mailbox, address(t, "ann@x.org"), 1);
    mark_thread(opened_once);
    EXPECT_TRUE(VLMContactUtility::rank_message(opened_once, contact_rank::rank_trash, t).empty());
    EXPECT_EQ(opened_once.thread().last_change_date(), kEarlier);

    // No contact has bob's mail, and unlike a star the trash event does not make one, so the
    // thread's date stays as well.
    VLMMessage stranger = message(t, mailbox, address(t, "bob@x.org", "Bob"));
    mark_thread(stranger);
    EXPECT_TRUE(VLMContactUtility::rank_message(stranger, contact_rank::rank_trash, t).empty());
    EXPECT_TRUE(VLMContactUtility::contacts_with_mail("bob@x.org", t).empty());
    EXPECT_EQ(stranger.thread().last_change_date(), kEarlier);

    // Repeated trash events drive the rank below 0.
    VLMMessage unread = message(t, mailbox, address(t, "ann@x.org"));
    // Ranking leaves the message able to count again: the same mail takes ann from 0 to -1, -2 and
    // -3, and each call reports her once.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(VLMContactUtility::rank_message(unread, contact_rank::rank_trash, t).size(), 1u);
    EXPECT_EQ(ann.rank(), -3);
  });
  // Only ann's row is there, so the event for bob left nothing behind.
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(ContactRankingTest, StarringMailFromAnUnknownSenderCreatesAnAppContact) {
  in_store([&](Transaction& t, const Mailbox& mailbox) {
    VLMMessage m = message(t, mailbox, address(t, " Ann@X.org", "Ann Lee"));
    mark_thread(m);
    const std::vector<VLMContact> moved = VLMContactUtility::rank_message(m, contact_rank::rank_star, t);
    // The mail is trimmed and lower-cased, and the sender's whole name goes into the first name
    // with the last name left empty. The new row starts from 0 and gets the 5 points of a star at
    // once.
    EXPECT_EQ(rows_of(moved),
              (std::vector<ContactRow>{{"ann@x.org", "Ann Lee", "", "Ann Lee", "", "App", "ann@x.org_ann lee", 0, 5}}));
    EXPECT_EQ(m.thread().last_change_date(), now());

    // A sender without a name gets a row with an empty name; one without a mail changes nothing.
    VLMMessage nameless = message(t, mailbox, address(t, "bob@x.org"));
    EXPECT_EQ(rows_of(VLMContactUtility::rank_message(nameless, contact_rank::rank_star, t)),
              (std::vector<ContactRow>{{"bob@x.org", "", "", "", "", "App", "bob@x.org_", 0, 5}}));
    // Two different gaps: here the message has an address object without a mail, below it has no
    // address at all. Both must end in an empty list.
    VLMMessage no_mail = message(t, mailbox, VLMAddress::create(t));
    EXPECT_TRUE(VLMContactUtility::rank_message(no_mail, contact_rank::rank_star, t).empty());
    VLMMessage no_sender = message(t, mailbox, VLMAddress());
    EXPECT_TRUE(VLMContactUtility::rank_message(no_sender, contact_rank::rank_star, t).empty());
  });
}

// Each entry in to, cc, bcc and replyTo is worth 10 points to its contact, and recipients not yet
// known get a row. The sender gets nothing.
TEST_F(ContactRankingTest, SentMailRanksEveryRecipientOncePerAddressItHolds) {
  in_store([&](Transaction& t, const Mailbox& mailbox) {
    VLMAddress ann = address(t, "ann@x.org", "Ann Lee");
    VLMMessage m = message(t, mailbox, address(t, "me@example.com", "Me"));
    m.set_to({ann, address(t, "to@x.org")});
    m.set_cc({ann});
    m.set_bcc({address(t, "bcc@x.org")});
    m.set_replyTo({address(t, "reply@x.org")});
    const std::vector<VLMContact> moved = VLMContactUtility::rank_message(m, contact_rank::rank_sent, t);
    // Five address entries give five results, because ann is reported once for to and once for cc.
    EXPECT_EQ(moved.size(), 5u);
  });
  std::vector<std::pair<std::string, int>> ranks;
  for (const ContactRow& row : rows()) ranks.emplace_back(row.mail, row.rank);
  EXPECT_EQ(ranks, (std::vector<std::pair<std::string, int>>{
                       {"ann@x.org", 20}, {"bcc@x.org", 10}, {"reply@x.org", 10}, {"to@x.org", 10}}));
}

// Contacts are matched by mail alone, without regard to case. "Someone Else" fits neither stored
// name, yet both rows move by 5 (3 to 8, -2 to 3) and no third row appears.
TEST_F(ContactRankingTest, EveryContactOfTheMailMovesWhateverItsName) {
  in_store([&](Transaction& t, const Mailbox& mailbox) {
    VLMContact ann = known(t, "ann@x.org", "Ann", "Lee", 3);
    VLMContact initial = known(t, "ann@x.org", "A.", "Lee", -2);
    VLMMessage m = message(t, mailbox, address(t, "ANN@x.org", "Someone Else"));
    EXPECT_EQ(VLMContactUtility::rank_message(m, contact_rank::rank_star, t), (std::vector<VLMContact>{ann, initial}));
    EXPECT_EQ(ann.rank(), 8);
    EXPECT_EQ(initial.rank(), 3);
  });
  EXPECT_EQ(rows().size(), 2u);
}

// The operations run after the SetUp transaction has ended, so the fixture keeps shadows and
// folder references instead of the entities themselves.
class RankOperationTest : public ContactsFixture {
 protected:
  // A thread with an older message from ann in the Inbox and a newer one from bob in Sent only,
  // its sort rows built.
  void SetUp() override {
    ContactsFixture::SetUp();
    in_store([&](Transaction& t, const Mailbox& mailbox) {
      VLMMessage older = message(t, mailbox, address(t, "ann@x.org", "Ann"));
      // Shares the thread of the older message but lies in another folder, so that each folder
      // stands for a different sender.
      VLMMessage newer = mailbox.message(t, older.thread(), 200, {mailbox[folder_type::sent]});
      newer.set_gmailMessageId(std::string("newer"));
      newer.set_from(address(t, "bob@x.org", "Bob"));
      // Has to come after both messages are complete, since the rows built here are what a folder
      // is looked up in. The thread shadow is taken only afterwards.
      VLMThreadUtility::refresh_thread(older.thread(), t);
      thread = VLMThreadShadow::make(older.thread());
      older_shadow = VLMMessageShadow::make(older);
      inbox = VLMFolderRef(mailbox[folder_type::inbox]);
      sent = VLMFolderRef(mailbox[folder_type::sent]);
    });
  }

  using VLMFolderRef = VLMShadowRef<VLMFolder>;

  std::vector<std::string> ranked(const std::shared_ptr<VLMContactRankDataOperation>& op) {
    run(op);
    // The text after << is evaluated only when the check fails, so error() is not dereferenced
    // while it is empty.
    EXPECT_FALSE(op->error()) << op->error()->text();
    std::vector<std::string> mails;
    // A missing result, or one that is no contact list, turns into an empty list, and the caller's
    // comparison then fails instead of the test crashing.
    for (const auto& contact : vlm_contact_list(op->result()).value_or(VLMContactShadowList{}))
      mails.push_back(contact->mail.value_or(""));
    return mails;
  }

  // The operation gets the shared published object, not a folder, so a folder set after this call
  // but before the run still counts. The test for missing messages relies on that.
  std::shared_ptr<VLMContactRankDataOperation> with_thread(contact_rank rank) {
    auto op = std::make_shared<VLMContactRankDataOperation>();
    op->thread_shadow = thread;
    op->rank_mode = rank;
    op->selected_folder = published;
    return op;
  }

  std::shared_ptr<VLMPublishedFolder> published = std::make_shared<VLMPublishedFolder>();
  std::shared_ptr<VLMThreadShadow> thread;
  std::shared_ptr<VLMMessageShadow> older_shadow;
  VLMFolderRef inbox, sent;
};

// The final ranks show which message each run took: ann has 1 from the opening in the Inbox, bob
// has 1 from the opening in Sent plus 5 from the star, which makes 6.
TEST_F(RankOperationTest, AThreadIsRankedByTheMessageOfItsRowInTheSelectedFolder) {
  published->set_folder(inbox);
  EXPECT_EQ(ranked(with_thread(contact_rank::rank_open)), std::vector<std::string>{"ann@x.org"});
  published->set_folder(sent);
  EXPECT_EQ(ranked(with_thread(contact_rank::rank_open)), std::vector<std::string>{"bob@x.org"});
  published->set_folder(VLMFolderRef());  // no folder: the newest message
  EXPECT_EQ(ranked(with_thread(contact_rank::rank_star)), std::vector<std::string>{"bob@x.org"});
  std::vector<std::pair<std::string, int>> ranks;
  for (const ContactRow& row : rows()) ranks.emplace_back(row.mail, row.rank);
  EXPECT_EQ(ranks, (std::vector<std::pair<std::string, int>>{{"ann@x.org", 1}, {"bob@x.org", 6}}));
}

// With Sent selected the thread alone would lead to bob, so getting ann proves that the given
// message won.
TEST_F(RankOperationTest, AGivenMessageComesBeforeTheThreadAndTheEventDefaultsToSent) {
  auto op = std::make_shared<VLMContactRankDataOperation>();
  EXPECT_EQ(op->rank_mode, contact_rank::rank_sent);
  op->message_shadow = older_shadow;
  op->thread_shadow = thread;
  op->rank_mode = contact_rank::rank_star;
  op->selected_folder = published;
  published->set_folder(sent);
  EXPECT_EQ(ranked(op), std::vector<std::string>{"ann@x.org"});
}

// Three ways to end up without a message: no input at all, a thread with no row in the selected
// folder, and a shadow whose message has been deleted.
TEST_F(RankOperationTest, NoMessageEndsWithMissingMessageAndRanksNothing) {
  auto nothing = std::make_shared<VLMContactRankDataOperation>();
  auto elsewhere = with_thread(contact_rank::rank_star);  // a folder the thread has no row in
  in_store([&](Transaction& t, const Mailbox& mailbox) {
    published->set_folder(VLMFolderRef(Mailbox::make_folder(t, mailbox.account, folder_type::generic, "Empty")));
  });
  auto deleted = std::make_shared<VLMContactRankDataOperation>();
  deleted->message_shadow = older_shadow;
  // The shadow outlives the entity it was made from, so the operation finds out only when it runs
  // that the message is gone.
  in_store([&](Transaction& t, const Mailbox&) { t.delete_object(older_shadow->message.in(t).object()); });
  for (const auto& op : {nothing, elsewhere, deleted}) {
    run(op);
    // ASSERT stops the test here, because the next line dereferences the error.
    ASSERT_TRUE(op->error());
    EXPECT_TRUE(op->error()->is(data_error::missing_message)) << op->error()->text();
  }
  EXPECT_TRUE(rows().empty());
}

}  // namespace

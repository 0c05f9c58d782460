/*
 * Runs the query helpers behind the message, folder, account, contact and push-token lists against
 * a real SQLite store. SetUp seeds accounts, folders and rows; tests add or edit objects in
 * perform_sync, then check in a read what the clauses of a helper return once they are turned into
 * a fetch request. Two tests give such a request to a ListMonitor and replay or inspect the
 * changes it reports, which arrive when the main queue is drained. Another compiles the request to
 * SQL and asks SQLite for its plan. Expected counts build on the seeded rows, so a change to SetUp
 * shifts numbers in several tests.
 */
#include "../../Platform/Data/Monitors/MonitorRecorder.h"
#include "../StoreFixture.h"
#include "Platform/Data/Internal/QueryCompiler.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Queries/VLMAccountQueryUtility.h"
#include "Store/Queries/VLMApnTokenQueryUtility.h"
#include "Store/Queries/VLMContactQueryUtility.h"
#include "Store/Queries/VLMFolderQueryUtility.h"
#include "Store/Queries/VLMThreadSortQueryUtility.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace {

using nova::data::ListMonitor;
using nova::data::ObjectId;
using nova::data::Transaction;

// The store's setters and getters take 16-bit integers, so a folder type is narrowed here before
// it is written, looked up or compared.
std::int16_t raw(folder_type f) { return static_cast<std::int16_t>(f); }

// Two Gmail accounts (the second disabled) and the unified account; each Gmail account has an
// Inbox, Spam, Trash and All Mail folder; one thread with one message sorted into each folder.
class ListQueriesTest : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    stack->perform_sync([&](Transaction& t) {
      // The unified account gets no mail address, and its Inbox gets no rows. Whatever its message
      // list shows must therefore come from the folders of other accounts.
      VLMAccount unified = VLMAccount::create(t);
      unified.set_accountType(static_cast<std::int16_t>(account_type::all));
      unified.set_accountState(static_cast<std::int16_t>(account_state::enabled));
      unified.set_order(0);
      VLMFolder unified_inbox = VLMFolder::create(t);
      unified_inbox.set_folderType(raw(folder_type::inbox));
      unified_inbox.set_account(unified);
      // Pass 0 makes ann, enabled, with order 1; pass 1 makes bob, disabled, with order 2.
      // AccountChains tells the accounts apart by these order values, with 0 for the unified one.
      for (int a = 0; a < 2; ++a) {
        VLMAccount account = VLMAccount::create(t);
        account.set_accountType(static_cast<std::int16_t>(account_type::gmail));
        account.set_accountState(static_cast<std::int16_t>(a == 0 ? account_state::enabled : account_state::disabled));
        account.set_mail(a == 0 ? "ann@example.com" : "bob@example.com");
        account.set_order(static_cast<std::int16_t>(a + 1));
        for (folder_type type : {folder_type::inbox, folder_type::spam, folder_type::trash, folder_type::all_mail}) {
          VLMFolder folder = VLMFolder::create(t);
          folder.set_folderType(raw(type));
          // The path is derived from the raw type: the Inbox, raw value 1, gets "F1" and All Mail,
          // raw value 50, gets "F50".
          folder.set_path("F" + std::to_string(raw(type)));
          folder.set_account(account);
          // This is the plain row later tests count on: not trash, not spam, not removed, and with
          // search index 0.
          add_row(t, folder, 0, 0, 0);
        }
      }
    });
  }
  // A row of a new thread and message in `folder`.
  VLMThreadSort add_row(Transaction& t, const VLMFolder& folder, int trash, int spam, int removed,
                        std::int64_t search_index = 0) {
    // The trash and spam flags go to both the thread and its message, so a new row is flagged the
    // same way on both sides. A test that needs only one side flagged changes it afterwards.
    VLMThread thread = VLMThread::create(t);
    thread.set_is_thread_trash(static_cast<std::int16_t>(trash));
    thread.set_is_thread_spam(static_cast<std::int16_t>(spam));
    thread.set_search_index(search_index);
    VLMMessage message = VLMMessage::create(t);
    message.set_trash(static_cast<std::int16_t>(trash));
    message.set_spam(static_cast<std::int16_t>(spam));
    message.set_thread(thread);
    message.set_subject("Subject");
    message.set_snippet("Snippet");
    // Subject, snippet and sender are the same for every row;
    // DeliveredRowsReadTheirPrefetchedRelationshipsWithoutSql expects exactly these texts, so
    // change both together.
    VLMAddress sender = VLMAddress::create(t);
    sender.set_firstName("Ann");
    message.set_from(sender);
    VLMThreadSort row = VLMThreadSort::create(t);
    row.set_folder(folder);
    row.set_thread(thread);
    row.set_message(message);
    row.set_action_removed(static_cast<std::int16_t>(removed));
    row.set_date(t.now());
    return row;
  }
  // The request of the message list of `mail`'s folder of `type` (the unified account's for an
  // empty mail).
  nova::data::FetchRequest message_list(const char* mail, folder_type type) {
    return stack->perform_read([&](Transaction& t) {
      // The first character decides: "" selects the unified account, anything else is looked up as
      // an address. The pointer is read without a check, so it must not be null.
      VLMAccount a = *mail ? account(t, mail) : VLMAccountQueryUtility::fetch_all_account(t);
      VLMFolder folder = VLMAccountUtility::folder_of_type(a, raw(type));
      return VLMThreadSortQueryUtility::thread_list_clauses(std::nullopt, a, folder).request(VLMThreadSort::entity());
    });
  }
  // Runs the request from scratch and gives the ids in order. It is the reference against which a
  // list kept up to date by change events is compared.
  std::vector<ObjectId> fresh(const nova::data::FetchRequest& request) {
    return stack->perform_read([&](Transaction& t) { return t.fetch_ids(request); });
  }
  VLMAccount account(Transaction& t, const char* mail) {
    return VLMAccountQueryUtility::fetch_account_by_mail(mail, t);
  }
  // The accounts' mails of the rows the message list shows.
  std::vector<std::string> listed(Transaction& t, const VLMAccount& account, const VLMFolder& folder,
                                  std::optional<VLMSearchInfo> search = std::nullopt) {
    auto clauses = VLMThreadSortQueryUtility::thread_list_clauses(search, account, folder);
    std::vector<std::string> mails;
    for (const VLMThreadSort& row : VLMThreadSort::fetch(t, clauses.request(VLMThreadSort::entity()))) {
      mails.push_back(row.folder().account().mail().value_or("?") + "/" + std::to_string(row.folder().folderType()));
    }
    // Sorting makes the comparison independent of the order of the fetch; tests using this helper
    // check which rows are shown, not their sequence.
    std::sort(mails.begin(), mails.end());
    return mails;
  }
};

// Both Gmail accounts hold one plain Inbox row. Bob is disabled, so his is left out and one entry
// remains.
TEST_F(ListQueriesTest, UnifiedInboxListsEnabledAccountsOnly) {
  stack->perform_read([&](Transaction& t) {
    VLMAccount unified = VLMAccountQueryUtility::fetch_all_account(t);
    ASSERT_TRUE(unified);
    VLMFolder inbox = VLMAccountUtility::folder_of_type(unified, raw(folder_type::inbox));
    EXPECT_EQ(listed(t, unified, inbox), std::vector<std::string>{"ann@example.com/1"});
  });
}

TEST_F(ListQueriesTest, HiddenRowsAndTheTrashAndSpamRules) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount ann = account(t, "ann@example.com");
    // After this loop each of the three folders holds four rows: the seeded one and these three.
    // The Inbox list must hide three of them, while Trash and Spam hide two, since each keeps the
    // row flagged with its own kind.
    for (folder_type type : {folder_type::inbox, folder_type::spam, folder_type::trash}) {
      VLMFolder folder = VLMAccountUtility::folder_of_type(ann, raw(type));
      add_row(t, folder, 0, 0, 1);  // removed by an action
      add_row(t, folder, 1, 0, 0);  // trash
      add_row(t, folder, 0, 1, 0);  // spam
    }
  });
  stack->perform_read([&](Transaction& t) {
    VLMAccount ann = account(t, "ann@example.com");
    struct Case {
      folder_type folder;
      std::size_t rows;  // the plain row, plus trash in Trash or spam in Spam
    } cases[] = {{folder_type::inbox, 1}, {folder_type::trash, 2}, {folder_type::spam, 2}};
    for (const Case& c : cases) {
      SCOPED_TRACE(raw(c.folder));
      EXPECT_EQ(listed(t, ann, VLMAccountUtility::folder_of_type(ann, raw(c.folder))).size(), c.rows);
    }
    // An empty folder handle gives no predicate. The clauses can still be built: they carry no
    // filter but keep the batch size of 20.
    EXPECT_FALSE(VLMThreadSortQueryUtility::thread_list_predicate(std::nullopt, ann, VLMFolder()));
    auto no_folder = VLMThreadSortQueryUtility::thread_list_clauses(std::nullopt, ann, VLMFolder());
    EXPECT_FALSE(no_folder.filter);
    EXPECT_EQ(no_folder.batch_size, 20u);
  });
}

// With search info the list turns from the given folder to All Mail. Two rows have index 7, one in
// All Mail and one in the Inbox, and only the first is listed, as "/50". The seeded All Mail row
// has index 0 and drops out, which shows that the index itself is compared.
TEST_F(ListQueriesTest, SearchListsAllMailRowsWithTheSearchIndex) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount ann = account(t, "ann@example.com");
    add_row(t, VLMAccountUtility::folder_of_type(ann, raw(folder_type::all_mail)), 0, 0, 0, 7);
    add_row(t, VLMAccountUtility::folder_of_type(ann, raw(folder_type::inbox)), 0, 0, 0, 7);
  });
  stack->perform_read([&](Transaction& t) {
    VLMAccount ann = account(t, "ann@example.com");
    VLMFolder inbox = VLMAccountUtility::folder_of_type(ann, raw(folder_type::inbox));
    EXPECT_EQ(listed(t, ann, inbox, VLMSearchInfo{7}), std::vector<std::string>{"ann@example.com/50"});
  });
}

// Guards the speed of the message list: a change to its predicate, its sort order or the store's
// indexes that forces a full table scan fails here.
TEST_F(ListQueriesTest, MessageListQueryUsesAnIndex) {
  std::string sql;
  stack->perform_read([&](Transaction& t) {
    VLMAccount ann = account(t, "ann@example.com");
    VLMFolder inbox = VLMAccountUtility::folder_of_type(ann, raw(folder_type::inbox));
    auto request = VLMThreadSortQueryUtility::thread_list_clauses(std::nullopt, ann, inbox).request(VLMThreadSort::entity());
    // Compiles the request in the shape used for fetching objects, because another shape could
    // select different columns and get a different plan.
    sql = nova::data::detail::compile_fetch(VLMThreadSort::entity(), request, nova::data::detail::QueryShape::objects).sql;
  });
  // The plan is read over a second, read-only connection to the store's file, so SQLite plans
  // against the tables and indexes that really exist there.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(stack->file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  // Column 3 of an EXPLAIN QUERY PLAN row holds its text. The newline added after each row matters
  // below: "SCAN t0\n" matches a bare scan of t0, but not a line that goes on with "USING INDEX".
  std::string plan;
  while (sqlite3_step(statement) == SQLITE_ROW) plan += reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)) + std::string("\n");
  // The statement has to be finalized first, since sqlite3_close refuses to close a connection
  // that still has open statements.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  EXPECT_NE(plan.find("USING INDEX"), std::string::npos) << plan;
  EXPECT_EQ(plan.find("SCAN t0\n"), std::string::npos) << plan;
}

// Drawing a list row must not go back to the database. The test inserts a row while a monitor is
// watching, then reads everything a cell would draw and compares the statement counter before and
// after.
TEST_F(ListQueriesTest, DeliveredRowsReadTheirPrefetchedRelationshipsWithoutSql) {
  auto monitor = ListMonitor::make(stack, message_list("ann@example.com", folder_type::inbox));
  // These key paths cover the relationships read below. A relationship drawn from a row but
  // missing here would cost a query when it is first read.
  EXPECT_EQ(monitor->request().prefetches(),
            (std::vector<std::string>{"thread", "thread.messages", "message", "message.from"}));
  nova::data::test::MonitorRecorder recorder;
  monitor->add_observer(&recorder);
  stack->perform_sync([&](Transaction& t) {
    VLMFolder inbox = VLMAccountUtility::folder_of_type(account(t, "ann@example.com"), raw(folder_type::inbox));
    VLMThreadSort row = add_row(t, inbox, 0, 0, 0);
    // The reply belongs to the thread but is not the row's own message, so it can only be reached
    // through thread.messages. That makes the test cover the to-many path with two entries.
    VLMMessage reply = VLMMessage::create(t);
    reply.set_subject("Re: Subject");
    reply.set_thread(row.thread());
  });
  // Change events reach the observer through the main queue, so it must be drained before the
  // recorder is read.
  nova::drain_main_queue();
  const auto inserted = std::find_if(recorder.events.begin(), recorder.events.end(), [](const auto& e) {
    return e.kind == nova::data::test::MonitorEvent::inserted;
  });
  ASSERT_NE(inserted, recorder.events.end());
  monitor->read([&](ListMonitor::Rows& rows) {
    // The event's "to" is the new row's index in the changed list. The row is loaded here, before
    // the counter is taken, so only the relationship reads that follow are measured.
    VLMThreadSort row(rows.at(inserted->to));
    ASSERT_TRUE(row);
    const std::uint64_t before = rows.transaction().statement_count();
    std::vector<std::string> drawn;
    for (const VLMMessage& m : row.thread().messages()) drawn.push_back(m.subject().value_or("-"));
    VLMMessage shown = row.message();
    drawn.push_back(shown.from().firstName().value_or("-"));
    drawn.push_back(shown.subject().value_or("-") + " / " + shown.snippet().value_or("-"));
    EXPECT_EQ(rows.transaction().statement_count(), before) << "drawing the row ran SQL";
    EXPECT_EQ(drawn, (std::vector<std::string>{"Subject", "Re: Subject", "Ann", "Subject / Snippet"}));
  });
}

// Checks that a list reacts when something its filter depends on changes, even if the row itself
// does not: flags of the thread or message, the type of the folder, the state of the account. Each
// list is rebuilt from change events alone and must equal a fresh fetch.
TEST_F(ListQueriesTest, MessageListsFollowTheThreadsMessagesFoldersAndAccountsOfTheirRows) {
  // The id is kept instead of the row, because every edit below runs in a transaction of its own
  // and loads the row there.
  ObjectId ann_row;
  stack->perform_sync([&](Transaction& t) {
    VLMFolder inbox = VLMAccountUtility::folder_of_type(account(t, "ann@example.com"), raw(folder_type::inbox));
    ann_row = add_row(t, inbox, 0, 0, 0).object_id();
  });
  // One watched list. "shown" starts as the monitor's contents and is afterwards changed only by
  // replaying the recorded events, as a view would do.
  struct List {
    std::shared_ptr<ListMonitor> monitor;
    nova::data::test::MonitorRecorder recorder;
    std::vector<ObjectId> shown;
  };
  List ann_inbox, unified_inbox;
  ann_inbox.monitor = ListMonitor::make(stack, message_list("ann@example.com", folder_type::inbox));
  unified_inbox.monitor = ListMonitor::make(stack, message_list("", folder_type::inbox));
  for (List* list : {&ann_inbox, &unified_inbox}) {
    list->monitor->add_observer(&list->recorder);
    list->shown = list->monitor->objects();
  }
  // Ann's Inbox has its seeded row and the added one. The unified Inbox shows the same two, as bob
  // is still disabled.
  ASSERT_EQ(ann_inbox.shown.size(), 2u);
  ASSERT_EQ(unified_inbox.shown.size(), 2u);

  auto row = [&](Transaction& t) { return VLMThreadSort(t.object(ann_row)); };
  auto state = [&](Transaction& t, const char* mail, account_state s) {
    account(t, mail).set_accountState(static_cast<std::int16_t>(s));
  };
  // Steps build on each other, so their order matters. Disabling ann empties the unified list but
  // leaves her own at 2, since that list does not depend on the account's state. Enabling bob then
  // adds his one seeded row, giving 1; retyping his Inbox takes it away again, giving 0; enabling
  // ann brings back her two. The two numbers of a step are the expected sizes of ann's list and of
  // the unified one.
  struct Step {
    const char* what;
    std::function<void(Transaction&)> edit;
    std::size_t ann_rows, unified_rows;
  } steps[] = {
      {"the row's thread goes to the trash", [&](Transaction& t) { row(t).thread().set_is_thread_trash(1); }, 1, 1},
      {"and comes back", [&](Transaction& t) { row(t).thread().set_is_thread_trash(0); }, 2, 2},
      {"its message is marked spam", [&](Transaction& t) { row(t).message().set_spam(1); }, 1, 1},
      {"and not", [&](Transaction& t) { row(t).message().set_spam(0); }, 2, 2},
      {"ann's account is disabled", [&](Transaction& t) { state(t, "ann@example.com", account_state::disabled); }, 2, 0},
      {"bob's account is enabled", [&](Transaction& t) { state(t, "bob@example.com", account_state::enabled); }, 2, 1},
      {"bob's Inbox becomes his Spam folder",
       [&](Transaction& t) {
         // Only the folder changes here. Bob's row has to leave the unified Inbox although neither
         // the row, its thread nor its message was touched.
         VLMFolder inbox = VLMAccountUtility::folder_of_type(account(t, "bob@example.com"), raw(folder_type::inbox));
         inbox.set_folderType(raw(folder_type::spam));
       },
       2, 0},
      {"ann's account is enabled", [&](Transaction& t) { state(t, "ann@example.com", account_state::enabled); }, 2, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    stack->perform_sync(step.edit);
    // Clearing happens after the edit but before the queue is drained, so the recorder ends up
    // with just this step's events.
    for (List* list : {&ann_inbox, &unified_inbox}) list->recorder.events.clear();
    nova::drain_main_queue();
    for (List* list : {&ann_inbox, &unified_inbox}) {
      nova::data::test::apply_change_sets(list->recorder.events, list->shown);
      // A fatal assertion inside a helper only ends that helper. Without this check the loop would
      // go on with a list that no longer matches its monitor.
      ASSERT_FALSE(HasFatalFailure());
      // Compares ids and their order, so an event with a wrong index fails even when the number of
      // rows is right.
      EXPECT_EQ(list->shown, fresh(list->monitor->request()));
    }
    EXPECT_EQ(ann_inbox.shown.size(), step.ann_rows);
    EXPECT_EQ(unified_inbox.shown.size(), step.unified_rows);
  }
}

// Mode 0 lists ann's four folders, mode 1 leaves one of them out, and mode 2 wants folders marked
// visible. For mode 1 only the count is fixed here, not which folder is missing.
TEST_F(ListQueriesTest, FolderListsByMode) {
  stack->perform_read([&](Transaction& t) {
    VLMAccount ann = account(t, "ann@example.com");
    auto count = [&](const VLMAccount& a, int mode) {
      return VLMFolder::fetch(t, VLMFolderQueryUtility::folder_list_clauses(a, mode).request(VLMFolder::entity())).size();
    };
    EXPECT_EQ(count(ann, 0), 4u);
    EXPECT_EQ(count(ann, 1), 3u);
    EXPECT_EQ(count(ann, 2), 0u);  // none is marked visible
    // An empty account handle must list nothing rather than the folders of all accounts.
    EXPECT_EQ(count(VLMAccount(), 0), 0u);
    auto folders = VLMFolder::fetch(t, VLMFolderQueryUtility::folder_list_clauses(ann, 0).request(VLMFolder::entity()));
    EXPECT_EQ(folders.front().folderType(), raw(folder_type::inbox));
    EXPECT_EQ(folders.back().folderType(), raw(folder_type::all_mail));
  });
}

TEST_F(ListQueriesTest, AccountChains) {
  stack->perform_read([&](Transaction& t) {
    // Despite its name this returns the accounts' order values: 0 unified, 1 ann, 2 bob. They are
    // compared unsorted, so the expected lists also fix the order of the fetch.
    auto mails = [&](bool include_all, account_type type, account_state state) {
      std::vector<int> types;
      for (const VLMAccount& a : VLMAccount::fetch(
               t, VLMAccountQueryUtility::accounts_chain(include_all, type, state, std::nullopt).request(VLMAccount::entity()))) {
        types.push_back(a.order());
      }
      return types;
    };
    // The type "none" and the state "all" put no limit on the result, and the first argument
    // decides whether the unified account is included. Here only the state filters, which leaves
    // ann.
    EXPECT_EQ(mails(false, account_type::none, account_state::enabled), std::vector<int>{1});
    EXPECT_EQ(mails(true, account_type::none, account_state::all), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(mails(false, account_type::gmail, account_state::all), (std::vector<int>{1, 2}));
    // The lookup trims blanks and tabs and ignores case, so this form still finds ann.
    EXPECT_TRUE(VLMAccountQueryUtility::fetch_account_by_mail("  ANN@Example.com \t", t));
    EXPECT_FALSE(VLMAccountQueryUtility::fetch_account_by_mail("nobody@example.com", t));
  });
}

// A mail key is trimmed, lower case and composed, so addresses that look alike give the same
// bytes. The function is called without a store, hence TEST and not TEST_F.
TEST(VLMAccountQueryUtility, MailKeysLowerCaseWithUnicodesMappingWhateverTheFormOfALetter) {
  struct Case {
    const char* mail;
    const char* key;
  };
  // In the last case the ASCII letters are still lowered although the text is not valid UTF-8. Its
  // "\xFF" ends only because "@" is no hex digit; a letter from A to F placed there would become
  // part of the escape.
  const Case cases[] = {
      {"\u00C4LICE@EXAMPLE.ORG", "\u00E4lice@example.org"},       // Ä composed
      {"A\u0308LICE@EXAMPLE.ORG", "\u00E4lice@example.org"},      // Ä as A and a combining diaeresis
      {"a\u0308lice@example.org", "\u00E4lice@example.org"},      // ä decomposed
      {" \t\u00C4lice@Example.Org\n", "\u00E4lice@example.org"},  // trimmed
      {"\u00C9MILE.\u0141\u00D3D\u0179@EXAMPLE.PL", "\u00E9mile.\u0142\u00F3d\u017A@example.pl"},
      {"\u0414\u041C\u0418\u0422\u0420\u0418\u0419@\u041F\u0420\u0418\u041C\u0415\u0420.\u0420\u0424",
       "\u0434\u043C\u0438\u0442\u0440\u0438\u0439@\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444"},
      {"ANN@EXAMPLE.COM", "ann@example.com"},
      {"ANN\xFF@EXAMPLE.COM", "ann\xFF@example.com"},  // not UTF-8: the bytes stay
  };
  for (const Case& c : cases) EXPECT_EQ(VLMAccountQueryUtility::mail_key(c.mail), c.key) << c.mail;
}

TEST_F(ListQueriesTest, AnAccountStoredUnderItsMailKeyIsFoundByEveryFormOfItsAddress) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    // The key is stored, not the address as typed. The lookup can then find it from any of the
    // forms below, because it reduces them to the same key.
    account.set_mail(VLMAccountQueryUtility::mail_key("\u00C4LICE@EXAMPLE.ORG"));
  });
  stack->perform_read([&](Transaction& t) {
    // Covers the four combinations of composed or decomposed with upper or lower case for the
    // first letter.
    for (const char* form : {"\u00C4LICE@EXAMPLE.ORG", "\u00E4lice@example.org", "A\u0308lice@Example.org",
                             "a\u0308LICE@example.ORG"}) {
      VLMAccount found = VLMAccountQueryUtility::fetch_account_by_mail(form, t);
      ASSERT_TRUE(found) << form;
      EXPECT_EQ(found.mail(), "\u00E4lice@example.org");
    }
  });
}

TEST_F(ListQueriesTest, ContactSuggestionsIgnoreCaseAndAccentsAndMatchPercentLiterally) {
  stack->perform_sync([&](Transaction& t) {
    struct C {
      const char* mail;
      const char* name;
      int rank;
    } contacts[] = {{"jose@example.com", "José Núñez", 1}, {"x@example.com", "100% Real", 5}, {"y@example.com", "1000 Real", 3}};
    // Ranks 5 and 3 set the order of the two "Real" contacts in the checks below.
    for (const C& c : contacts) {
      VLMContact contact = VLMContact::create(t);
      contact.set_mail(c.mail);
      contact.set_fullName(c.name);
      contact.set_rank(c.rank);
    }
  });
  stack->perform_read([&](Transaction& t) {
    auto names = [&](const std::string& text, std::size_t limit, bool unlimited) {
      std::vector<std::string> out;
      auto request = VLMContactQueryUtility::contact_clauses(text, limit, unlimited).request(VLMContact::entity());
      for (const VLMContact& c : VLMContact::fetch(t, request)) out.push_back(c.fullName().value_or(""));
      return out;
    };
    EXPECT_EQ(names("NUNEZ", 10, false), std::vector<std::string>{"José Núñez"});
    // Taken as a LIKE wildcard, "0%" would also find "1000 Real". Only the contact with a real
    // percent sign may match.
    EXPECT_EQ(names("0%", 10, false), std::vector<std::string>{"100% Real"});
    // The underscore is a LIKE wildcard too, for any single character. No contact contains one, so
    // the result has to be empty.
    EXPECT_EQ(names("_", 10, false), std::vector<std::string>{});
    // Two contacts match; the limit of 1 keeps the one with the higher rank, 5 over 3. With the
    // unlimited flag in the next check the limit of 1 is ignored and both come back, highest rank
    // first.
    EXPECT_EQ(names("real", 1, false), std::vector<std::string>{"100% Real"});
    EXPECT_EQ(names("real", 1, true), (std::vector<std::string>{"100% Real", "1000 Real"}));
    // Empty text suggests nobody, even without a limit.
    EXPECT_TRUE(names("", 10, true).empty());
  });
}

TEST_F(ListQueriesTest, NewestPushTokenWins) {
  stack->perform_sync([&](Transaction& t) {
    // Both records share token and environment and differ only in date, the second being one
    // second later, so the date alone can decide.
    for (int i = 0; i < 2; ++i) {
      VLMApnToken token = VLMApnToken::create(t);
      token.set_token("tok");
      token.set_environment("DEV");
      token.set_date(t.now() + std::chrono::seconds(i));
    }
  });
  stack->perform_read([&](Transaction& t) {
    VLMApnToken newest = VLMApnTokenQueryUtility::fetch_apn_token("tok", VLMEnvironment::dev, t);
    ASSERT_TRUE(newest);
    // The date was computed from now() in an earlier transaction, so this equality relies on the
    // fixture's clock standing still between the two.
    EXPECT_EQ(newest.date(), t.now() + std::chrono::seconds(1));
    // The same token stored for another environment does not count as a match.
    EXPECT_FALSE(VLMApnTokenQueryUtility::fetch_apn_token("tok", VLMEnvironment::prd, t));
  });
}

}  // namespace

// Stored messages built from the Gmail answers of the test mailbox (tests/fixtures/gmail).
#include "Contacts/Records/VLMContactUtility.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "support/LogCapture.h"
#include "support/SyncFixture.h"

#include <sqlite3.h>

#include <map>
#include <stdexcept>

using nova::data::Key;

namespace {

// An absent date gives -1, not 0, because 0 is a real expected value in the date cases. Fractions
// of a second are cut off.
std::int64_t message_seconds_of(const std::optional<nova::data::Date>& date) {
  return date ? std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch()).count() : -1;
}

// Sorted, so the tests do not depend on the order in which the related records come back. A record
// without a text shows up as an empty string.
std::vector<std::string> texts_of(const std::vector<VLMMessageId>& records) {
  std::vector<std::string> out;
  for (const VLMMessageId& r : records) out.push_back(r.messageId().value_or(""));
  std::sort(out.begin(), out.end());
  return out;
}

class MessageBuildingTest : public VLMSyncFixture {};

TEST_F(MessageBuildingTest, ANewMessageFromAFullGetAnswer) {
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage m = create(t, fixture("message-lunch-reply.json"));
    // Inside the lambda a failed ASSERT leaves the lambda alone; the test goes on after
    // perform_sync.
    ASSERT_TRUE(m);
    EXPECT_EQ(m.messageType(), 1);
    EXPECT_EQ(m.size(), 355);
    EXPECT_EQ(m.gmailMessageId(), "18df9c73ac00000a");
    // The number is the text id read as hexadecimal, and the same holds for the thread id below.
    EXPECT_EQ(m.gmailId(), 0x18df9c73ac00000aULL);
    EXPECT_EQ(m.gmailThreadId(), "18df93de68000008");
    EXPECT_EQ(m.threadId(), 0x18df93de68000008ULL);
    EXPECT_EQ(m.historyId(), 1014u);
    EXPECT_EQ(m.snippet(), "Noon it is. See you there!");
    EXPECT_EQ(m.subject(), "Re: Lunch on Friday?");
    EXPECT_EQ(m.from().mail(), "carol@example.com");
    EXPECT_EQ(m.from().fullName(), "Carol Jones");
    ASSERT_EQ(m.to().size(), 1u);
    EXPECT_EQ(m.to()[0].mail(), "alice@example.org");
    EXPECT_EQ(message_seconds_of(m.date()), 1709292600);  // Fri, 01 Mar 2024 11:30:00 +0000
    EXPECT_EQ(message_seconds_of(m.internal_date()), 1709292600);
    EXPECT_EQ(m.messageId().messageId(), "lunch-3@example.com");
    // The ids are stored without the angle brackets they have in the header.
    EXPECT_EQ(texts_of(m.references()), (std::vector<std::string>{"lunch-1@example.com", "lunch-2@example.org"}));
    EXPECT_EQ(texts_of(m.inReplyTo()), (std::vector<std::string>{"lunch-2@example.org"}));
    // A result of 0 means that the text begins with these words; whatever follows them is not
    // checked.
    EXPECT_EQ(m.text()->rfind("Noon it is. See you there!", 0), 0u);
    // The HTML is an empty text here, not an absent one.
    EXPECT_EQ(m.html(), "");
    EXPECT_EQ(m.attachmentCount(), 0);

    // INBOX, UNREAD, CATEGORY_PERSONAL: unread alone, three folders.
    EXPECT_EQ(label_ids(m), (std::vector<std::string>{"CATEGORY_PERSONAL", "INBOX", "UNREAD"}));
    EXPECT_EQ(std::vector<int>({m.unread(), m.starred(), m.flagged(), m.spam(), m.trash(), m.sent()}),
              std::vector<int>({1, 0, 0, 0, 0, 0}));
    const VLMThread thread = m.thread();
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread.gmailThreadId(), "18df93de68000008");
    EXPECT_EQ(thread.messages_count(), 1u);
    // The sort record of this thread in the Inbox points to the message, the only one the thread
    // has.
    EXPECT_EQ(VLMThreadUtility::get_thread_sort(thread, folder(t, "INBOX")).message(), m);
    EXPECT_EQ(thread.search_online(), 0);
  });
}

TEST_F(MessageBuildingTest, WithoutPayloadOnlyAStoredMessageIsFoundAndGetsItsLabels) {
  stack->perform_sync([&](Transaction& t) {
    // Without a payload there is nothing to build a message from. The counts below show that no
    // thread or address was left behind by the attempt.
    EXPECT_FALSE(create(t, fixture("message-lunch-reply-minimal.json")));
    EXPECT_EQ(count<VLMMessage>(t), 0u);
    EXPECT_EQ(count<VLMThread>(t), 0u);
    EXPECT_EQ(count<VLMAddress>(t), 0u);

    const VLMMessage stored = create(t, fixture("message-lunch-reply.json"));
    VLMGmailMessage minimal = fixture("message-lunch-reply-minimal.json");
    minimal.label_ids = {"INBOX", "STARRED"};
    minimal.snippet = "changed on the server";
    // Once the message is stored, the same kind of answer finds it and returns that record. Its
    // labels and the flags that follow from them are taken over, but its snippet is not.
    EXPECT_EQ(create(t, minimal), stored);
    EXPECT_EQ(label_ids(stored), (std::vector<std::string>{"INBOX", "STARRED"}));
    EXPECT_EQ(stored.unread(), 0);
    EXPECT_EQ(stored.starred(), 1);
    EXPECT_EQ(stored.snippet(), "Noon it is. See you there!");  // as stored
    EXPECT_EQ(count<VLMMessage>(t), 1u);
  });
}

TEST_F(MessageBuildingTest, LabelsGiveFoldersAndFlags) {
  struct Case {
    std::vector<std::string> labels;
    std::vector<int> flags;  // unread, starred, flagged, spam, trash, sent
    std::size_t folders;
    const char* logged;  // nothing when empty
    bool rebuilt_again;  // a label without a folder keeps the label set and the folders apart
  };
  // STARRED sets both the starred and the flagged flag. CHAT and Label_99 both lack a folder, yet
  // only Label_99 is logged. Either one leaves fewer folders than labels, so the labels are
  // applied anew each time the message is met.
  const Case cases[] = {
      {{"INBOX", "UNREAD", "CATEGORY_PERSONAL"}, {1, 0, 0, 0, 0, 0}, 3, "", false},
      {{"INBOX", "STARRED"}, {0, 1, 1, 0, 0, 0}, 2, "", false},
      {{"SPAM", "TRASH", "SENT"}, {0, 0, 0, 1, 1, 1}, 3, "", false},
      {{"INBOX", "CHAT"}, {0, 0, 0, 0, 0, 0}, 1, "", true},
      {{"INBOX", "Label_99"}, {0, 0, 0, 0, 0, 0}, 1, "missing folder Label_99", true},
      {{"inbox"}, {0, 0, 0, 0, 0, 0}, 0, "missing folder inbox", true},  // folders match the id exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels.back());
    stack->perform_sync([&](Transaction& t) {
      std::string text;
      VLMMessage m;
      {
        // The capture covers the building and the second apply_labels call. Its text is copied out
        // before the block ends, so the checks below run without a capture in place.
        nova::test::LogCapture logs;
        VLMGmailMessage gmail = fixture("message-lunch.json");
        gmail.label_ids = c.labels;
        m = create(t, gmail);
        ASSERT_TRUE(m);
        EXPECT_EQ(std::vector<int>({m.unread(), m.starred(), m.flagged(), m.spam(), m.trash(), m.sent()}), c.flags);
        EXPECT_EQ(m.folders_count(), c.folders);
        // Met again with the same labels: rebuilt only while a label has no folder.
        EXPECT_EQ(VLMMessageUtility::apply_labels(m, gmail), c.rebuilt_again);
        text = logs.text();
      }
      if (*c.logged) {
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
      } else {
        EXPECT_EQ(text.find("missing folder"), std::string::npos) << text;
      }
      // Every case uses the same message id. If the message stayed, the next case would find it
      // instead of building a new one.
      VLMMessageUtility::delete_message(m, t);
    });
  }
}

TEST_F(MessageBuildingTest, OneMessageIdRecordPerTextWhoeverCarriesOrRefersToIt) {
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage first = create(t, fixture("message-lunch.json"));     // Message-ID lunch-1
    const VLMMessage sent = create(t, fixture("message-lunch-sent.json"));  // lunch-2, In-Reply-To lunch-1
    const VLMMessage reply = create(t, fixture("message-lunch-reply.json"));
    ASSERT_EQ(sent.inReplyTo().size(), 1u);
    // Compares the records themselves, not their texts, so a second record with the same text
    // would fail here.
    EXPECT_EQ(sent.inReplyTo()[0], first.messageId());
    EXPECT_EQ(reply.inReplyTo()[0], sent.messageId());
    // Three messages with one Message-ID each make three records, because the ids they refer to
    // belong to one another.
    EXPECT_EQ(count<VLMMessageId>(t), 3u);
    // All three share one thread.
    EXPECT_EQ(first.thread(), reply.thread());
    EXPECT_EQ(first.thread().messages_count(), 3u);
  });
}

TEST_F(MessageBuildingTest, ReferencesSplitAtBlanksOrCommasGiveTheSameRecords) {
  stack->perform_sync([&](Transaction& t) {
    // The last form has a folded line and a trailing comma, and neither may give an empty record.
    const char* values[] = {"<a@example.com> <b@example.com>", "<a@example.com>,<b@example.com>",
                            " <a@example.com>,\r\n\t<b@example.com> , "};
    int n = 0;
    for (const char* value : values) {
      SCOPED_TRACE(value);
      VLMGmailMessage gmail = fixture("message-lunch.json");
      // The ids "10", "11" and "12" make each round a new message; with one id, rounds two and
      // three would find the first message.
      gmail.id = "1" + std::to_string(n++);
      // With the Message-ID removed, the records counted at the end are the referenced ones alone.
      set_header(gmail, "Message-ID", std::nullopt);
      set_header(gmail, "References", value);
      const VLMMessage m = create(t, gmail);
      EXPECT_EQ(texts_of(m.references()), (std::vector<std::string>{"a@example.com", "b@example.com"}));
      EXPECT_FALSE(m.messageId());
    }
    // Three messages refer to a and b, and the store still has one record for each.
    EXPECT_EQ(count<VLMMessageId>(t), 2u);
  });
}

TEST_F(MessageBuildingTest, ALongReferencesHeaderFindsTheStoredRecordsAndMakesTheOthers) {
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage first = create(t, fixture("message-lunch.json"));     // lunch-1
    const VLMMessage sent = create(t, fixture("message-lunch-sent.json"));  // lunch-2, In-Reply-To lunch-1
    const std::size_t before = count<VLMMessageId>(t);
    VLMGmailMessage gmail = fixture("message-lunch.json");
    // A different id from the stored lunch message, so this is built as a new message.
    gmail.id = "77";
    set_header(gmail, "Message-ID", "<long@example.com>");
    // The header mixes two ids already stored, two new ones and a repeat of x1, which must not
    // give a second record.
    set_header(gmail, "References",
               "<x1@example.com> <lunch-1@example.com> <x2@example.com> <lunch-2@example.org> <x1@example.com>");
    const VLMMessage m = create(t, gmail);
    const std::vector<VLMMessageId> references = m.references();
    // The references are found by record, so this fails if lunch-1 was made again instead of being
    // linked.
    EXPECT_NE(std::find(references.begin(), references.end(), first.messageId()), references.end());
    EXPECT_NE(std::find(references.begin(), references.end(), sent.messageId()), references.end());
    EXPECT_EQ(m.messageId().messageId(), "long@example.com");
    EXPECT_EQ(count<VLMMessageId>(t), before + 3);  // long, x1 and x2
  });
}

TEST_F(MessageBuildingTest, DatesFromTheHeaderAndFromInternalDate) {
  struct Case {
    std::optional<std::string> date_header;
    std::optional<std::int64_t> internal_date;
    std::int64_t date, internal;
  };
  // internal_date is in milliseconds: 1709283600999 becomes 1709283600, and 5000 becomes 5. The
  // header decides the date when it can be read; a broken, empty or missing one leaves it to
  // internal_date, and with neither the date is 0. The internal date ignores the header
  // throughout.
  const Case cases[] = {
      {"Fri, 01 Mar 2024 11:30:00 +0000", 1709283600999, 1709292600, 1709283600},  // 999 ms dropped
      {"not a date", 1709283600999, 1709283600, 1709283600},  // the date falls back on internal_date
      {std::nullopt, std::nullopt, 0, 0},                     // 1 January 1970
      {"", 5000, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date_header.value_or("(none)"));
    stack->perform_sync([&](Transaction& t) {
      VLMGmailMessage gmail = fixture("message-lunch.json");
      set_header(gmail, "Date", c.date_header);
      gmail.internal_date = c.internal_date;
      const VLMMessage m = create(t, gmail);
      EXPECT_EQ(message_seconds_of(m.date()), c.date);
      EXPECT_EQ(message_seconds_of(m.internal_date()), c.internal);
      // Makes room for the next case, which uses the same message id.
      VLMMessageUtility::delete_message(m, t);
    });
  }
}

TEST_F(MessageBuildingTest, WithoutASenderTheSenderIsUnknown) {
  for (const std::optional<std::string>& from : {std::optional<std::string>(), std::optional<std::string>("  ")}) {
    stack->perform_sync([&](Transaction& t) {
      VLMGmailMessage gmail = fixture("message-lunch.json");
      set_header(gmail, "From", from);
      const VLMMessage m = create(t, gmail);
      ASSERT_TRUE(m.from());
      EXPECT_EQ(m.from().fullName(), "Unknown");
      // Address records keep mails lower-cased.
      EXPECT_EQ(m.from().mail(), "unknown");
      VLMMessageUtility::delete_message(m, t);
    });
  }
}

TEST_F(MessageBuildingTest, BodiesAndAttachmentsFromTheParts) {
  stack->perform_sync([&](Transaction& t) {
    // multipart/mixed: an HTML body, an inline picture and a PDF.
    const VLMMessage report = create(t, fixture("message-report.json"));
    EXPECT_EQ(report.text(), "");
    // The picture reference stays in the HTML as it came, with its cid.
    EXPECT_EQ(report.html(), "<p>Please find the quarterly report attached.</p><img src=\"cid:chart@example.net\">");
    // The total of 2 is one internal attachment and one external one, the picture and the PDF.
    EXPECT_EQ(report.attachmentCount(), 2);
    EXPECT_EQ(report.attachmentInternalCount(), 1);
    EXPECT_EQ(report.attachmentExternalCount(), 1);
    EXPECT_EQ(report.attachments_count(), 2u);

    // multipart/alternative: both bodies, no attachment.
    const VLMMessage newsletter = create(t, fixture("message-newsletter.json"));
    EXPECT_FALSE(newsletter.text()->empty());
    EXPECT_FALSE(newsletter.html()->empty());
    EXPECT_EQ(newsletter.attachmentCount(), 0);

    // A text/plain part with a name is an attachment; a part of size 0 is skipped.
    VLMGmailMessage named = fixture("message-lunch.json");
    // This test keeps its messages in one transaction, so every variant of the lunch message needs
    // an id of its own to be built as new.
    named.id = "2001";
    // The payload is itself the only part of this message, so giving it a file name turns the body
    // into an attachment and leaves the text empty.
    VLMGmailMessagePart& body = *named.payload;
    body.filename = "notes.txt";
    body.body->attachment_id = "ANGjdJnotes";
    const VLMMessage with_file = create(t, named);
    EXPECT_EQ(with_file.text(), "");
    ASSERT_EQ(with_file.attachments_count(), 1u);
    EXPECT_EQ(with_file.attachments()[0].name(), "notes.txt");

    VLMGmailMessage empty = fixture("message-lunch.json");
    empty.id = "2002";
    // The data is still in the part; its size of 0 alone makes it be skipped, as a text and as an
    // attachment.
    empty.payload->body->size = 0;
    const VLMMessage skipped = create(t, empty);
    EXPECT_EQ(skipped.text(), "");
    EXPECT_EQ(skipped.attachments_count(), 0u);

    // No text part at all: empty texts, not absent ones; a body that is no UTF-8 adds nothing.
    VLMGmailMessage bare = fixture("message-lunch.json");
    bare.id = "2003";
    bare.payload->mime_type = "application/octet-stream";
    const VLMMessage no_text = create(t, bare);
    // Compared with an optional that holds an empty text, so an absent value would fail.
    EXPECT_EQ(no_text.text(), std::optional<std::string>(""));
    EXPECT_EQ(no_text.html(), std::optional<std::string>(""));
    VLMGmailMessage latin1 = fixture("message-lunch.json");
    latin1.id = "2004";
    // The byte 0xe9 opens a three-byte UTF-8 sequence, but the data ends there. The whole text is
    // dropped, not just the last byte.
    latin1.payload->body->data = "Y2Fm6Q";  // "caf\xe9"
    EXPECT_EQ(create(t, latin1).text(), "");
  });
}

TEST_F(MessageBuildingTest, SnippetsLoseTheirCharacterReferences) {
  stack->perform_sync([&](Transaction& t) {
    EXPECT_EQ(create(t, fixture("message-cafe.json")).snippet(), "Un café crème, s'il vous plaît.");
  });
}

TEST_F(MessageBuildingTest, StarredAndSentMessagesRankTheirContacts) {
  stack->perform_sync([&](Transaction& t) {
    create(t, fixture("message-newsletter.json"));  // starred: its sender
    create(t, fixture("message-lunch-sent.json"));  // sent: its recipients
    std::map<std::string, int> ranks;
    for (const VLMContact& c : VLMContact::fetch(t, VLMContact::request())) ranks[c.mail().value_or("")] = c.rank();
    // Being sent a message gives Carol 10, and a starred message gives its sender 5. Comparing
    // whole maps also shows that no other address of the two messages became a contact.
    EXPECT_EQ(ranks, (std::map<std::string, int>{{"carol@example.com", 10}, {"news@example.com", 5}}));
  });
}

TEST_F(MessageBuildingTest, SearchTaggingAndOneSuggestionPerThread) {
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage known = create(t, fixture("message-lunch.json"));
    // The first value is the search index that threads and suggestions are tagged with, the second
    // asks for suggestions.
    const VLMSearchInfo search{7, true};
    // A thread the search brings in is online only because of it.
    const VLMMessage found = create(t, fixture("message-report.json"), search);
    EXPECT_EQ(found.thread().search_index(), 7);
    EXPECT_EQ(found.thread().search_online(), 1);
    // A thread already stored takes the index and stays as it was.
    create(t, fixture("message-lunch-sent.json"), search);
    // The message joins the lunch thread, which was stored without a search. The index is
    // therefore set, but search_online stays 0.
    EXPECT_EQ(known.thread().search_index(), 7);
    EXPECT_EQ(known.thread().search_online(), 0);
    // One suggestion per thread: the third message of the lunch thread adds none, nor does an
    // empty subject.
    create(t, fixture("message-lunch-reply.json"), search);
    VLMGmailMessage untitled = fixture("message-cafe.json");
    set_header(untitled, "Subject", "");
    create(t, untitled, search);
    std::vector<std::string> titles;
    for (const VLMSearchSuggestion& s : VLMSearchSuggestion::fetch(t, VLMSearchSuggestion::request())) {
      titles.push_back(s.title().value_or(""));
      EXPECT_EQ(s.search_index(), 7);
      EXPECT_EQ(s.suggestion_type(), 0);
    }
    // The fetch asks for no order, so the titles are sorted before they are compared.
    std::sort(titles.begin(), titles.end());
    // The lunch title comes from the sent message, the first of its thread that was built with the
    // search; the one stored before it gave none.
    EXPECT_EQ(titles, (std::vector<std::string>{"Quarterly report", "Re: Lunch on Friday?"}));
    // Without the suggestion flag nothing is suggested.
    create(t, fixture("message-newsletter.json"), VLMSearchInfo{8, false});
    EXPECT_EQ(count<VLMSearchSuggestion>(t), 2u);
  });
}

TEST_F(MessageBuildingTest, NewUnreadInboxMailLaterThanTheNewestStoredIsAnnounced) {
  // The date of the reply fixture in seconds. The cases place the Inbox's newest date at it or one
  // second before it, and the comparison is strict: an equal date announces nothing.
  const std::int64_t reply_seconds = 1709292600;
  struct Case {
    const char* name;
    std::optional<std::int64_t> max_message_date;
    bool announced;
  };
  const Case cases[] = {
      {"at the Inbox's newest date", reply_seconds, false},
      {"a second later", reply_seconds - 1, true},
      {"no newest date stored", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stack->perform_sync([&](Transaction& t) {
      std::optional<nova::data::Date> newest;
      if (c.max_message_date) newest = nova::data::Date(std::chrono::seconds(*c.max_message_date));
      // Set in every case, also to no value, so that a date left by the case before does not
      // decide this one.
      folder(t, "INBOX").set_max_message_date(newest);
      create(t, fixture("message-lunch-reply.json"));
    });
    // Read after the transaction has ended, since notices are handed over once it is committed.
    // Taking them also empties the list, so each check sees what is new since the last one.
    const auto notices = taken_notices();
    ASSERT_EQ(notices.size(), c.announced ? 1u : 0u);
    if (c.announced) {
      EXPECT_EQ(notices[0].sender, "Carol Jones");
      EXPECT_EQ(notices[0].subject, "Re: Lunch on Friday?");
      EXPECT_EQ(notices[0].snippet, "Noon it is. See you there!");
      EXPECT_EQ(notices[0].push_state, push_condition::p_add);
      // The id is made when the message is stored, so the test can ask only that there is one.
      EXPECT_FALSE(notices[0].message_zguid.empty());
    }
    // The reply has to be gone before the next case, because a message that is already stored is
    // not announced.
    stack->perform_sync([&](Transaction& t) {
      for (const VLMMessage& m : VLMMessage::fetch(t, VLMMessage::request())) VLMMessageUtility::delete_message(m, t);
    });
  }
  // Read mail, mail outside the Inbox and a stored message met again are not announced.
  stack->perform_sync([&](Transaction& t) {
    create(t, fixture("message-lunch.json"));
    create(t, fixture("message-lunch-sent.json"));
    create(t, fixture("message-cafe.json"));
  });
  EXPECT_EQ(taken_notices().size(), 1u);  // the café message
  // The message is still unread and in the Inbox, so what keeps it quiet is that it was found and
  // not built.
  stack->perform_sync([&](Transaction& t) { create(t, fixture("message-cafe.json")); });
  EXPECT_TRUE(taken_notices().empty());
  // A rolled-back transaction announces nothing.
  EXPECT_THROW(stack->perform_sync([&](Transaction& t) {
    create(t, fixture("message-lunch-reply.json"));
    // The exception passes through perform_sync and undoes the transaction, and the notice of the
    // message built just before it must go with it.
    throw std::runtime_error("rolled back");
  }),
               std::runtime_error);
  EXPECT_TRUE(taken_notices().empty());
}

TEST_F(MessageBuildingTest, AGetAnswerWithoutLabelsMeansNoLabelsAListEntryWithoutThemSaysNothing) {
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage m = create(t, fixture("message-cafe.json"));
    ASSERT_EQ(label_ids(m), (std::vector<std::string>{"INBOX", "UNREAD"}));

    // An entry of a listing carries ids and no labels. Its source is what tells create() that the
    // empty label list means "not given" and must not clear the stored labels.
    VLMGmailMessage entry;  // as messages.list lists it
    entry.source = gmail_message_source::list_entry;
    entry.id = m.gmailMessageId();
    entry.thread_id = m.gmailThreadId();
    EXPECT_EQ(create(t, entry), m);
    EXPECT_EQ(label_ids(m), (std::vector<std::string>{"INBOX", "UNREAD"}));

    // Archived and read in another client: Gmail answers without labelIds.
    EXPECT_EQ(create(t, fixture("message-cafe-no-labels-minimal.json")), m);
    EXPECT_TRUE(label_ids(m).empty());
    EXPECT_EQ(m.unread(), 0);
    EXPECT_FALSE(VLMThreadUtility::get_thread_sort(m.thread(), folder(t, "INBOX")));
    EXPECT_FALSE(VLMThreadUtility::threads_in_unread({m.thread()}));
  });
}

TEST_F(MessageBuildingTest, AStoreErrorInsideOneMessageLeavesNothingOfIt) {
  // The file refuses one message's row, as a full disk or a broken file would refuse any.
  stack->perform_sync([&](Transaction&) {});
  {
    // A second connection to the same file, beside the stack's own. The trigger becomes part of
    // the database schema, so it also applies to what the stack writes later.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(stack->file().c_str(), &db), SQLITE_OK);
    // The trigger fires for one gmailMessageId and lets other rows through. RAISE(ABORT) undoes
    // the failing statement but leaves the transaction open, so records written earlier for the
    // same message do not vanish by themselves.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON VLMMessage WHEN NEW.gmailMessageId = '18dfe2d54000000b' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the stack writes again, so this connection cannot hold a lock on the file.
    sqlite3_close(db);
  }
  nova::test::LogCapture logs;
  stack->perform_sync([&](Transaction& t) {
    create(t, fixture("message-lunch.json"));
    // The error does not leave create(), which returns an empty message. The messages before and
    // after it in the same transaction are built as usual.
    EXPECT_FALSE(create(t, fixture("message-report.json")));
    EXPECT_TRUE(create(t, fixture("message-newsletter.json")));
  });
  EXPECT_NE(logs.text().find("cannot create message "), std::string::npos);
  // Read in a new transaction, after the other one was committed, so the counts show what reached
  // the store.
  stack->perform_read([&](Transaction& t) {
    EXPECT_EQ(count<VLMMessage>(t), 2u);
    EXPECT_EQ(count<VLMThread>(t), 2u);
    // Neither of the two stored messages has an attachment, so any row here would be a remnant of
    // the refused report.
    EXPECT_EQ(count<VLMAttachment>(t), 0u);
    // Nothing of the report: its sender, its Message-ID record, its sort rows.
    EXPECT_FALSE(VLMAddress::fetch_one(t, VLMAddress::request().where(Key("mail") == "dave@example.net")));
    EXPECT_FALSE(VLMMessageId::fetch_one(t, VLMMessageId::request().where(Key("messageId") == "report@example.net")));
    EXPECT_EQ(t.count(VLMThreadSort::request().where(Key("folder.gmailLabelId") == "Label_1")), 0u);
  });
}

}  // namespace

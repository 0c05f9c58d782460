// The answer to an invitation against google-fake: the event looked up by its UID, the
// account's attendee answered through a patch with notifications, and the answer kept on the
// attachment; failures keep the attachment as it was.
#include "Accounts/StoredAccountNetTest.h"
#include "Actions/Calendar/VLMCalendarAnswerStore.h"
#include "Actions/Calendar/VLMCalendarGetEventsGmailOperation.h"
#include "Actions/Calendar/VLMCalendarModifyEventsGmailOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMDataOperation.h"

namespace {

using namespace nova::test;
using nlohmann::json;
using Transaction = nova::data::Transaction;

// Both the direct reads of the fixture and the request paths that the tests expect start from this
// path. An answer sent under the account's mail as calendar id shows up here too, as the test with
// the unusual UID relies on.
const std::string events_path = "/calendar/v3/calendars/primary/events";

// Drives the lookup, the patch and the store step directly, without an action manager or a stored
// action record. Each test can then compare three sides of one answer: the event as the fake holds
// it, the calls in the request log, and the attachment in the store.
class CalendarAnswerNetTest : public StoredAccountNetTest {
 protected:
  void SetUp() override {
    StoredAccountNetTest::SetUp();
    client().control("POST", "/_fake/seed", {{"dir", fixture("calendar-answers").string()}});
    client().control("DELETE", "/_fake/requests");
    reader_token = client().token_for(alice_mail);  // the seed ended the tokens of before
    account = store_account(alice_mail);
    // Builds the smallest graph the store step works on: thread, message, sort row and attachment.
    // The sort row matters although no test looks it up by label: the loop over sort_threads in
    // the accepting test would have nothing to check without it. A shadow is returned because the
    // objects belong to this transaction; later ones resolve it again with in(t).
    attachment = stack().perform_sync([&](Transaction& t) {
      VLMThread thread = VLMThread::create(t);
      thread.set_gmailThreadId(std::string("thread-1"));
      thread.set_account(account->account.in(t));
      VLMMessage message = VLMMessage::create(t);
      message.set_account(account->account.in(t));
      message.set_gmailMessageId(std::string("invitation-1"));
      message.set_gmailThreadId(std::string("thread-1"));
      message.set_thread(thread);
      VLMThreadSort row = VLMThreadSort::create(t);
      row.set_thread(thread);
      VLMAttachment invite = VLMAttachment::create(t);
      invite.set_message(message);
      invite.set_name(std::string("invite.ics"));
      invite.set_gmailAttachmentId(std::string("attachment-1"));
      // Set by hand, since no invitation file is written here; each test passes the UID to
      // answer() itself.
      invite.set_is_calendar(1);
      return VLMAttachmentShadow::make(invite);
    });
  }

  // Holds the three operations past the run, so that a test can read their errors and results. A
  // cancelled store step carries no error, so an empty store error alone does not tell that an
  // answer was kept; the event and the attachment have to be looked at as well.
  struct Outcome {
    std::shared_ptr<VLMCalendarGetEventsGmailOperation> get;
    std::shared_ptr<VLMCalendarModifyEventsGmailOperation> modify;
    std::shared_ptr<VLMDataOperation<void>> store;
  };

  // The three steps of an answer as one chain; the store step runs only after a sent answer.
  Outcome answer(std::optional<std::string> uid, calendar_action action, std::optional<std::string> calendar_id = {}) {
    // The lookup and the patch get the same calendar id, or they would address different
    // calendars. Without one, both go to the primary calendar, as the paths expected in the
    // accepting test show.
    Outcome o;
    o.get = std::make_shared<VLMCalendarGetEventsGmailOperation>();
    o.get->account_shadow = account;
    o.get->event_uid = std::move(uid);
    o.get->calendar_id = calendar_id;
    o.modify = std::make_shared<VLMCalendarModifyEventsGmailOperation>();
    o.modify->account_shadow = account;
    o.modify->calendar_id = calendar_id;
    o.modify->reference_mail = account->mail;
    o.modify->cal_action = action;
    o.store = std::make_shared<VLMDataOperation<void>>();
    // Shadow and action are captured by value, so the block needs neither the fixture nor the
    // arguments of this call when it runs.
    o.store->data_block = [shadow = attachment, action](Transaction& t) { VLMCalendarAnswerStore::store_answer(shadow, action, t); };
    auto parent = std::make_shared<VLMBaseOperation>();
    parent->set_execute_block([o](VLMBaseOperation& self) {
      // The modify step is given no UID and no event above; what it patches comes from the get
      // step ahead of it. The order of this list is therefore part of the behaviour: look up,
      // patch, then store.
      self.run_children({o.get, o.modify, o.store}, VLMBaseOperation::chain_mode::op_last);
    });
    run(std::vector{parent});
    return o;
  }

  // The event's attendees by mail, as the fake holds them now.
  std::map<std::string, std::string> statuses(const std::string& event_id) {
    std::map<std::string, std::string> found;
    const json event = read(events_path + "/" + event_id);
    for (const json& attendee : event.value("attendees", json::array()))
      found[attendee.value("email", "")] = attendee.value("responseStatus", "");
    return found;
  }
  // Encodes the UID because characters such as & or # would otherwise cut the query short, and
  // takes the first event where several share the UID. This is itself an events.list call, so
  // tests collect the logged lists before they use it.
  std::string event_id(const std::string& uid) { return read(events_path + "?iCalUID=" + url_encode(uid))["items"][0]["id"]; }
  json read(const std::string& path) {
    const Reply reply = client().get(path, reader_token);
    EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
    return reply.json;
  }

  std::int16_t event_invite() {
    return stack().perform_read([&](Transaction& t) { return attachment->attachment.in(t).event_invite(); });
  }

  std::vector<json> requests_of(const std::string& api_method) {
    std::vector<json> found;
    for (const json& request : requests())
      if (request.value("api_method", "") == api_method) found.push_back(request);
    return found;
  }

  std::string reader_token;
  std::shared_ptr<VLMAccountShadow> account;
  std::shared_ptr<VLMAttachmentShadow> attachment;
};

TEST_F(CalendarAnswerNetTest, AcceptingAnswersTheAccountsAttendeeOnlyAndKeepsTheAnswer) {
  const auto o = answer("answer-me@example.com", calendar_action::accept);
  ASSERT_FALSE(o.store->error()) << o.store->error()->text();
  ASSERT_FALSE(o.modify->error()) << o.modify->error()->text() << " after " << o.get->result().text();

  const auto lists = requests_of("calendar.events.list");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]["path"], events_path);
  // The fake logs each query parameter as an array of values, so even a single value is compared
  // with a one-element array.
  EXPECT_EQ(lists[0]["params"]["iCalUID"], json::array({"answer-me@example.com"}));
  EXPECT_EQ(lists[0]["params"]["maxResults"], json::array({"10"}));
  const auto patches = requests_of("calendar.events.patch");
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_EQ(patches[0]["path"], events_path + "/" + event_id("answer-me@example.com"));
  EXPECT_EQ(patches[0]["params"]["sendNotifications"], json::array({"true"}));

  // Comparing the whole map, not just Alice's entry, also catches a patch that drops or changes
  // the other two attendees.
  EXPECT_EQ(statuses(event_id("answer-me@example.com")),
            (std::map<std::string, std::string>{{"carol@example.com", "accepted"},
                                                {"Alice@Example.org", "accepted"},
                                                {"dave@example.com", "needsAction"}}));
  EXPECT_EQ(event_invite(), 1);
  stack().perform_read([&](Transaction& t) {
    // The fixture sets neither last_change_date nor trigger_date, so values found here come from
    // the store step.
    const VLMThread thread = attachment->attachment.in(t).message().thread();
    EXPECT_TRUE(thread.last_change_date());
    for (const VLMThreadSort& row : thread.sort_threads()) EXPECT_TRUE(row.trigger_date()) << "the row is touched";
  });
}

// The cases share one event and one attachment, so each answer replaces the one before: the status
// goes from needsAction to tentative, declined and accepted. This also covers changing an answer
// already given.
TEST_F(CalendarAnswerNetTest, EveryAnswerSendsItsStatus) {
  const std::pair<calendar_action, const char*> cases[] = {
      {calendar_action::maybe, "tentative"}, {calendar_action::deny, "declined"}, {calendar_action::accept, "accepted"}};
  for (const auto& [action, status] : cases) {
    SCOPED_TRACE(status);
    const auto o = answer("answer-me@example.com", action);
    ASSERT_FALSE(o.store->error()) << o.store->error()->text();
    EXPECT_EQ(statuses(event_id("answer-me@example.com"))["Alice@Example.org"], status);
    EXPECT_EQ(event_invite(), raw_value(action));
  }
}

TEST_F(CalendarAnswerNetTest, OfTwoEventsOfOneUidOnlyTheFirstChanges) {
  const auto o = answer("twice@example.com", calendar_action::accept);
  ASSERT_FALSE(o.store->error()) << o.store->error()->text();
  // Both events were found, so the untouched second one below is a matter of choice and not of a
  // lookup that missed it.
  EXPECT_EQ(o.get->result().get<VLMCalendarEvents>()->items().size(), 2u);
  EXPECT_EQ(statuses("twicefirst")[alice_mail], "accepted");
  EXPECT_EQ(statuses("twicesecond")[alice_mail], "needsAction");
}

// Unescaped, the & would end the parameter, the + would be read as a space and the # would start a
// fragment. In the path, the @ of the calendar id has to arrive as %40.
TEST_F(CalendarAnswerNetTest, AUidWithQueryCharactersArrivesIntactAndACalendarIdIsOnePathSegment) {
  const auto o = answer("a&b+c#d@example.com", calendar_action::accept, alice_mail);
  ASSERT_FALSE(o.store->error()) << o.store->error()->text();
  const auto lists = requests_of("calendar.events.list");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]["params"]["iCalUID"], json::array({"a&b+c#d@example.com"}));
  EXPECT_EQ(lists[0]["path"], "/calendar/v3/calendars/alice%40example.org/events");
  EXPECT_EQ(statuses(event_id("a&b+c#d@example.com"))[alice_mail], "accepted");
}

TEST_F(CalendarAnswerNetTest, FailuresKeepTheAttachmentAsItWas) {
  struct Case {
    const char* name;
    std::optional<std::string> uid;
    json fault;  // null: none
    int code;  // of the error
    // Exact numbers of calls, or -1 where the operation retries and the test only asks for a lower
    // bound.
    int lists, patches;
  };
  const std::string list_path = events_path;
  // The wildcard stands for the event id, so the fault hits the patch of whichever event the
  // lookup returns.
  const std::string patch_path = events_path + "/*";
  const std::vector<Case> cases = {
      {"no UID", std::nullopt, nullptr, VLMError(gmail_error::invalid_calendar_event_uid).code(), 0, 0},
      {"no event of the UID", "unknown@example.com", nullptr, VLMError(gmail_error::missing_calendar_event).code(), 1, 0},
      {"not invited", "not-invited@example.com", nullptr, VLMError(gmail_error::missing_calendar_event).code(), 1, 0},
      {"the list fails", "answer-me@example.com",
       {{"method", "GET"}, {"path", list_path}, {"status", 500}, {"count", -1}}, 500, -1, 0},
      {"the patch fails", "answer-me@example.com",
       {{"method", "PATCH"}, {"path", patch_path}, {"status", 500}, {"count", -1}}, 500, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Faults and log start afresh for each case. If the list fault of the fourth case stayed, the
    // fifth would fail at its lookup and never reach the patch it is about.
    client().control("DELETE", "/_fake/faults");
    client().control("DELETE", "/_fake/requests");
    if (!c.fault.is_null()) client().control("POST", "/_fake/faults", c.fault);
    const auto o = answer(c.uid, calendar_action::accept);
    // Takes the error of the earlier step first; the table leaves open which of the two operations
    // reports it.
    const auto failed = o.get->error() ? o.get->error() : o.modify->error();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code(), c.code) << failed->text() << " " << failed->domain();
    EXPECT_FALSE(o.store->error()) << "the store step is cancelled, not failed";
    EXPECT_EQ(event_invite(), 0);
    const auto lists = requests_of("calendar.events.list").size();
    const auto patches = requests_of("calendar.events.patch").size();
    if (c.lists >= 0) EXPECT_EQ(lists, static_cast<std::size_t>(c.lists));
    else EXPECT_GT(lists, 1u) << "retried";
    if (c.patches >= 0) EXPECT_EQ(patches, static_cast<std::size_t>(c.patches));
    else EXPECT_GT(patches, 0u);
  }
  client().control("DELETE", "/_fake/faults");
  EXPECT_EQ(statuses(event_id("answer-me@example.com"))["Alice@Example.org"], "needsAction");
  // Alice must not have been added as an attendee of an event she was not invited to.
  EXPECT_EQ(statuses(event_id("not-invited@example.com")),
            (std::map<std::string, std::string>{{"carol@example.com", "accepted"}, {"dave@example.com", "needsAction"}}));
}

TEST_F(CalendarAnswerNetTest, AnAttachmentGoneFromTheStoreFailsTheStoreStep) {
  // Only the stored object goes; the shadow in the fixture stays and no longer leads to an
  // attachment. The lookup and the patch do not need it, so the chain gets as far as the store
  // step, which has to report the loss.
  stack().perform_sync([&](Transaction& t) { t.delete_object(attachment->attachment.in(t).object()); });
  const auto o = answer("answer-me@example.com", calendar_action::accept);
  ASSERT_TRUE(o.store->error());
  EXPECT_TRUE(o.store->error()->is(data_error::missing_attachment));
}

}  // namespace

// The answer to a calendar invitation as a user command, end to end against google-fake: the
// record made from the downloaded invitation, the run chain's operation for
// "action_modify_calendar", the Calendar calls, the answer kept on the attachment and the outcome.
#include "ActionNetTest.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/Google/Base64Url.h"
#include "Sync/Messages/VLMMessageUtility.h"

#include <gtest/gtest.h>

using namespace nova::test;

namespace {

// The seed's invitation of Alice (google-fake-mailbox), as its calendar attachment carries it.
const std::string invitation =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//EN\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\n"
    "UID:kickoff-2024@example.com\r\nDTSTART:20240312T100000Z\r\nDTEND:20240312T110000Z\r\nSUMMARY:Project kickoff\r\n"
    "ORGANIZER:mailto:carol@example.com\r\nATTENDEE;PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:alice@example.org\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n";

// Sends the answer through the action manager, so that the stored record and its outcome are
// covered along with the Calendar calls. No test passes a UID: it has to come out of the
// invitation file that SetUp writes for the attachment.
class CalendarActionNetTest : public ActionNetTest {
 protected:
  void SetUp() override {
    ActionNetTest::SetUp();
    // The record reads the invitation from a copy in the temporary folder.
    saved_temp_path = VLMConfig::shared().app_system_temp_path;
    // The configuration is shared by the whole process, so the old path is kept for TearDown. The
    // switch must come before write_attachment_to_disk below, or the copy would land outside the
    // scratch folder.
    VLMConfig::shared().app_system_temp_path = temp.path().string();
    // The delivered message is plain text without an attachment; the invitation is added to its
    // stored copy below. Fetching first is what lets find_message return that copy.
    const auto [message_id, thread_id] = deliver("Carol <carol@example.com>", {"INBOX"});
    fetch_mailbox();
    gmail_thread_id = thread_id;
    stack().perform_sync([&, id = message_id](Transaction& t) {
      const VLMMessage message = VLMMessageUtility::find_message(account->account.in(t), id, t);
      ASSERT_TRUE(message);
      VLMAttachment attachment = VLMAttachment::create(t);
      attachment.set_message(message);
      attachment.set_name(std::string("invite.ics"));
      attachment.set_gmailAttachmentId(std::string("invite-1"));
      // The text is encoded as base64url, the form in which Gmail hands out attachment data.
      ASSERT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(attachment, nova::google::base64url_encode(invitation)));
      attachment.set_downloaded(1);
      // Nothing here sets is_calendar directly, so this checks that the calls above recognised the
      // invitation.
      ASSERT_EQ(attachment.is_calendar(), 1);
      invite = VLMShadowRef<VLMAttachment>(attachment);
    });
    // Drops the calls of the set-up, so the counts in the tests cover the answer alone.
    client().control("DELETE", "/_fake/requests");
  }
  void TearDown() override {
    VLMConfig::shared().app_system_temp_path = saved_temp_path;
    ActionNetTest::TearDown();
  }

  std::optional<VLMError> answer(calendar_action action) {
    // The empty thread list leaves the threads of the request unset; the attachment added in the
    // callback is the only target of the command.
    return command(vlm_action_type::modify_calendar, {}, "INBOX", [&](VLMRunActionInfo& info, Transaction& t) {
      (void)t;
      info.attachments = VLMRunActionInfo::Refs<VLMAttachment>{invite};
      info.calendar_action = action;
    });
  }
  std::string alice_status() {
    // This lookup is an events.list call of its own, so a test has to count the logged lists
    // before it asks for the status.
    const nlohmann::json list = ok("/calendar/v3/calendars/primary/events?iCalUID=" + url_encode("kickoff-2024@example.com"));
    for (const auto& attendee : list["items"][0]["attendees"])
      if (attendee.value("email", "") == alice_mail) return attendee.value("responseStatus", "");
    // Differs from an empty status, so a failing test shows whether Alice was absent or merely had
    // no status.
    return "missing";
  }
  std::int16_t event_invite() {
    return stack().perform_read([&](Transaction& t) { return invite.in(t).event_invite(); });
  }

  ScratchFolder temp;
  std::string saved_temp_path;
  std::string gmail_thread_id;
  VLMShadowRef<VLMAttachment> invite;
};

TEST_F(CalendarActionNetTest, AnAcceptedInvitationIsAnsweredAndShownOnTheMessage) {
  EXPECT_FALSE(answer(calendar_action::accept));
  // Reads as state done, a run number of 1 and no stored error.
  EXPECT_EQ(last_outcome(), "done 1 -");
  EXPECT_EQ(count_requests("calendar.events.list"), 1);
  EXPECT_EQ(count_requests("calendar.events.patch"), 1);
  EXPECT_EQ(alice_status(), "accepted");
  EXPECT_EQ(event_invite(), 1);
  stack().perform_read([&](Transaction& t) {
    EXPECT_EQ(invite.in(t).message().thread().gmailThreadId(), gmail_thread_id);
    EXPECT_TRUE(invite.in(t).message().thread().last_change_date());
  });
}

TEST_F(CalendarActionNetTest, AFailedCallFailsTheRecordAndKeepsTheAttachment) {
  // Only PATCH is faulted: the lookup still succeeds and the failure falls on the answer itself.
  // The GET in alice_status keeps working for the same reason.
  client().control("POST", "/_fake/faults",
                   {{"method", "PATCH"}, {"path", "/calendar/v3/calendars/primary/events/*"}, {"status", 500}, {"count", -1}});
  const auto error = answer(calendar_action::maybe);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), 500) << error->text();
  const std::string outcome = last_outcome();
  // Compares just the seven characters of "failed ", leaving the run number and the error text
  // open.
  EXPECT_EQ(outcome.substr(0, 7), "failed ") << outcome;
  EXPECT_EQ(event_invite(), 0);
  EXPECT_EQ(alice_status(), "needsAction");
}

TEST_F(CalendarActionNetTest, NoAnswerFailsBeforeAnyRequest) {
  const auto error = answer(calendar_action::none);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is(gmail_error::missing_calendar_event_action)) << error->text();
  const std::string outcome = last_outcome();
  EXPECT_EQ(outcome.substr(0, 7), "failed ") << outcome;
  // The sum is zero only if neither call was made, so the missing answer was noticed before the
  // event was even looked up.
  EXPECT_EQ(count_requests("calendar.events.list") + count_requests("calendar.events.patch"), 0);
  EXPECT_EQ(event_invite(), 0);
}

}  // namespace

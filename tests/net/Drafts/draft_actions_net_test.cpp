// The draft commands against google-fake: the first upload makes the Gmail draft and the next
// replaces it, two uploads queued together make one draft, the thread of a reply's upload, the
// deletes and finds, failures and their retry, a draft deleted in another client, an alias's
// upload.
#include "DraftNetTest.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <future>

using namespace nova::test;

namespace {

// Sends draft commands through the action manager and compares what the fake received and now
// holds with what the store keeps of the local draft. A test makes a draft with make_draft(), runs
// a command with draft_command(), where an empty answer means success, and then reads stored(),
// the recorded requests and the newest action's outcome. The recorded requests add up within a
// test, so they are cleared wherever a later command is to be counted alone. Faults are set before
// the command they should hit.
class DraftActionsNetTest : public DraftNetTest {
 protected:
  // The fake's Gmail draft of that id.
  nlohmann::json fake_draft(const std::string& id) { return ok(gmail + "/drafts/" + id + "?format=metadata"); }
  // The From header of the fake's Gmail draft.
  std::string fake_from(const std::string& id) {
    // The answer is kept in a named variable because the loop walks a part of it; a temporary
    // could be destroyed before the loop ends.
    const nlohmann::json draft = fake_draft(id);
    for (const auto& header : draft["message"]["payload"]["headers"])
      if (header["name"] == "From") return header["value"].get<std::string>();
    // A draft without a From header gives an empty string, which makes the caller's search fail.
    return "";
  }
};

TEST_F(DraftActionsNetTest, TheFirstUploadCreatesTheGmailDraftAndTheNextUpdatesIt) {
  const ObjectId draft = make_draft();
  ASSERT_FALSE(draft_command(vlm_action_type::update_draft, draft));
  EXPECT_EQ(count_requests("gmail.users.drafts.create"), 1);
  EXPECT_EQ(count_requests("gmail.users.drafts.update"), 0);
  const Stored first = stored(draft);
  // Stops here on an empty id, since the id becomes part of the path of the lookups below.
  ASSERT_FALSE(first.draft_id.empty());
  EXPECT_EQ(first.online, 1);
  const nlohmann::json on_fake = fake_draft(first.draft_id);
  EXPECT_EQ(first.gmail_message_id, on_fake["message"]["id"]);
  EXPECT_EQ(first.gmail_thread_id, on_fake["message"]["threadId"]);
  EXPECT_EQ(last_outcome(), "done 1 -");
  // One command asks for exactly one refresh, that of the Drafts folder.
  EXPECT_EQ(target->ids(), std::vector<ObjectId>{drafts_folder_id()});

  // Without this the create of the first upload would still be counted, and the check for no
  // creates below would fail.
  client().control("DELETE", "/_fake/requests");
  ASSERT_FALSE(draft_command(vlm_action_type::update_draft, draft));
  const std::vector<nlohmann::json> updates = calls("gmail.users.drafts.update");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]["path"], gmail + "/drafts/" + first.draft_id);
  EXPECT_EQ(count_requests("gmail.users.drafts.create"), 0);
  const Stored second = stored(draft);
  // The draft id stays the same across uploads while the id of the message inside it changes, so
  // the store has to take over the new message id each time.
  EXPECT_EQ(second.draft_id, first.draft_id);
  EXPECT_EQ(second.gmail_message_id, fake_draft(first.draft_id)["message"]["id"]);
  EXPECT_NE(second.gmail_message_id, first.gmail_message_id) << "each upload is a new Gmail message";
  EXPECT_EQ(fake_drafts(draft).size(), 1u);
}

TEST_F(DraftActionsNetTest, TwoUploadsQueuedBeforeTheFirstRanMakeOneGmailDraft) {
  const ObjectId draft = make_draft();
  // Holds the create back for two seconds, so the second request is queued while the first is
  // still unanswered.
  client().control("POST", "/_fake/faults",
                   {{"method", "POST"}, {"path", gmail + "/drafts"}, {"action", "delay"}, {"delay_ms", 2000}});
  // Both requests are made (and their records snapshotted) while the first is still to run.
  const auto first = draft_request(vlm_action_type::update_draft, draft);
  // Neither request's snapshot has a Gmail draft id. The second upload must therefore find the id
  // that the first one stored by the time it runs; going by its snapshot it would create a second
  // draft.
  const auto second = draft_request(vlm_action_type::update_draft, draft);
  auto first_done = std::make_shared<std::promise<std::optional<VLMError>>>();
  // The block is set before the run so that the end can't be missed, and it shares the promise so
  // that it stays valid if the test stops early.
  first->block = [first_done](const std::optional<VLMError>& error) { first_done->set_value(error); };
  manager->run(first);
  EXPECT_FALSE(run_request(second));
  auto future = first_done->get_future();
  // Must be ready before get() is called, which would otherwise wait without a limit.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_FALSE(future.get());
  EXPECT_EQ(count_requests("gmail.users.drafts.create"), 1);
  EXPECT_EQ(count_requests("gmail.users.drafts.update"), 1);
  ASSERT_EQ(fake_drafts(draft).size(), 1u);
  EXPECT_EQ(fake_drafts(draft)[0]["id"], stored(draft).draft_id);
}

TEST_F(DraftActionsNetTest, OnlyAReplysUploadCarriesItsThread) {
  const std::string source = message_id("rfc822msgid:lunch-3@example.com");
  const std::string thread = thread_id("rfc822msgid:lunch-3@example.com");
  // Brings the source message into the store. make_draft() looks it up there by its Gmail id and,
  // finding none, would give a reply a new local thread.
  fetch_mailbox();
  struct Case {
    composer_type type;
    bool in_thread;
  } cases[] = {{composer_type::reply, true}, {composer_type::reply_all, true}, {composer_type::forward, false},
               {composer_type::new_message, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // A forward gets the source too, but make_draft() puts it in a new local thread, so it shows
    // that having a source message is not enough to join the thread.
    const ObjectId draft = make_draft(c.type, c.type == composer_type::new_message ? "" : source);
    ASSERT_FALSE(draft_command(vlm_action_type::update_draft, draft));
    const Stored s = stored(draft);
    // Compares two truth values: for a forward the ids must differ, so false equals false and the
    // check passes.
    EXPECT_EQ(fake_draft(s.draft_id)["message"]["threadId"] == thread, c.in_thread);
    EXPECT_EQ(s.gmail_thread_id == thread, c.in_thread);
  }
}

TEST_F(DraftActionsNetTest, DeletesOfDraftsUploadedOrNot) {
  // Never uploaded: nothing sent, the draft leaves Drafts.
  const ObjectId local_only = make_draft();
  ASSERT_FALSE(draft_command(vlm_action_type::delete_draft, local_only, 1));
  // Can expect none at all because the set-up cleared the requests of its own folder listing.
  EXPECT_EQ(requests().size(), 0u);
  Stored s = stored(local_only);
  EXPECT_FALSE(s.in_drafts);
  // The row is marked and kept, not erased: stored() would leave -1 here for a draft that no
  // longer exists.
  EXPECT_EQ(s.deleted, 1);
  EXPECT_EQ(last_outcome(), "done 1 -");

  // Uploaded: drafts.delete, and the Gmail draft is gone.
  const ObjectId uploaded = make_draft();
  ASSERT_FALSE(draft_command(vlm_action_type::update_draft, uploaded));
  // Read before the delete, for the lookup that shows the Gmail draft is gone.
  const std::string id = stored(uploaded).draft_id;
  client().control("DELETE", "/_fake/requests");
  ASSERT_FALSE(draft_command(vlm_action_type::delete_draft, uploaded, 1));
  EXPECT_EQ(count_requests("gmail.users.drafts.delete"), 1);
  EXPECT_EQ(client().get(gmail + "/drafts/" + id, token()).status, 404);
  EXPECT_EQ(stored(uploaded).deleted, 1);

  // Deleted elsewhere already: the 404 counts as done.
  const ObjectId gone = make_draft();
  ASSERT_FALSE(draft_command(vlm_action_type::update_draft, gone));
  // Deletes on the fake directly, so the store isn't told and the local draft still carries the id
  // of a draft that no longer exists.
  EXPECT_EQ(client().del(gmail + "/drafts/" + stored(gone).draft_id, token()).status, 204);
  EXPECT_FALSE(draft_command(vlm_action_type::delete_draft, gone, 1));
  EXPECT_EQ(last_outcome(), "done 1 -");
  EXPECT_FALSE(stored(gone).in_drafts);
}

TEST_F(DraftActionsNetTest, FindStoresTheIdOfAKnownMessageIdOnly) {
  // make_draft() gives each draft a Message-ID of its own, so the search finds nothing on the
  // fake.
  const ObjectId unknown = make_draft();
  EXPECT_FALSE(draft_command(vlm_action_type::find_draft, unknown));
  EXPECT_EQ(count_requests("gmail.users.drafts.list"), 1);
  Stored s = stored(unknown);
  EXPECT_EQ(s.draft_id, "");
  EXPECT_EQ(s.online, 0);
  // The placeholder id set by make_draft() must survive a search without a hit; rfind from
  // position 0 tests for the prefix.
  EXPECT_EQ(s.gmail_message_id.rfind("placeholder-", 0), 0u) << s.gmail_message_id;
  EXPECT_EQ(last_outcome(), "done 1 -");

  const nlohmann::json seeded =
      ok(gmail + "/drafts?q=" + url_encode("rfc822msgid:lunch-draft@example.org"))["drafts"][0];
  // The extra step runs after make_draft() has set its own Message-ID, so this record replaces it
  // and the search meets the seeded draft.
  const ObjectId known = make_draft(composer_type::new_message, "", [](Transaction& t, VLMLocalMessage& local) {
    VLMMessageId record = VLMMessageId::create(t);
    record.set_messageId(std::string("lunch-draft@example.org"));
    local.set_messageId(record);
  });
  EXPECT_FALSE(draft_command(vlm_action_type::find_draft, known));
  s = stored(known);
  EXPECT_EQ(s.draft_id, seeded["id"]);
  EXPECT_EQ(s.gmail_message_id, seeded["message"]["id"]);
  EXPECT_EQ(s.online, 1);
}

TEST_F(DraftActionsNetTest, AFailedUploadKeepsTheIdsAndStaysToBeRetried) {
  const ObjectId draft = make_draft();
  ASSERT_FALSE(draft_command(vlm_action_type::update_draft, draft));
  const Stored before = stored(draft);
  // Reads the trigger date of the draft's row in the Drafts folder; it is empty if there is no
  // such row or the row has no date.
  const auto trigger = [&] {
    return stack().perform_read([&](Transaction& t) {
      for (const VLMThreadSort& row : VLMLocalMessage(t.object(draft)).sort_message_threads())
        if (row.folder().gmailLabelId().value_or("") == "DRAFT") return row.trigger_date();
      return std::optional<nova::data::Date>();
    });
  };
  // Sets a known default date, so that any later write shows up without comparing clock times.
  stack().perform_sync([&](Transaction& t) {
    for (const VLMThreadSort& row : VLMLocalMessage(t.object(draft)).sort_message_threads())
      row.set_trigger_date(nova::data::Date{});
  });
  // The draft already has an id, so its upload goes to a path below /drafts/, which this pattern
  // covers.
  client().control("POST", "/_fake/faults", {{"path", gmail + "/drafts/*"}, {"status", 500}, {"count", -1}});
  EXPECT_TRUE(draft_command(vlm_action_type::update_draft, draft));
  const Stored after = stored(draft);
  EXPECT_EQ(after.draft_id, before.draft_id);
  EXPECT_EQ(after.gmail_message_id, before.gmail_message_id);
  EXPECT_EQ(after.gmail_thread_id, before.gmail_thread_id);
  EXPECT_EQ(last_outcome().substr(0, 7), "failed ");
  // A server error leaves the record open for a retry; retryable() would give -1 if there were no
  // record.
  EXPECT_EQ(retryable(), 1);
  // Guards the dereference in the next check.
  ASSERT_TRUE(trigger());
  EXPECT_NE(*trigger(), nova::data::Date{}) << "the Drafts row was not touched";
}

TEST_F(DraftActionsNetTest, AnUploadFailingOnceMakesTheGmailDraftAtTheNextRetryRound) {
  const ObjectId draft = make_draft();
  // The draft has no Gmail id yet, so the upload is a create, sent to /drafts itself.
  client().control("POST", "/_fake/faults", {{"method", "POST"}, {"path", gmail + "/drafts"}, {"status", 500}});
  EXPECT_TRUE(draft_command(vlm_action_type::update_draft, draft));
  ASSERT_EQ(last_outcome().substr(0, 9), "failed 0 ") << last_outcome();
  EXPECT_EQ(stored(draft).online, 0);

  // Started only after the checks above, so a retry can't change the failed record while they read
  // it.
  start_retry_timer();
  // Two creates are the failed one and its retry. The outcome is awaited as well, because the
  // count alone doesn't show that the action has finished.
  wait_for_actions([&] { return count_requests("gmail.users.drafts.create") == 2 && last_outcome().substr(0, 5) == "done "; },
             "the upload was never retried");
  EXPECT_EQ(last_state_and_retry(), "3 1");
  const Stored uploaded = stored(draft);
  EXPECT_EQ(uploaded.online, 1);
  EXPECT_FALSE(uploaded.draft_id.empty());
  ASSERT_EQ(fake_drafts(draft).size(), 1u);
  EXPECT_EQ(fake_drafts(draft)[0]["id"], uploaded.draft_id);
}

TEST_F(DraftActionsNetTest, AnUploadOfADraftDeletedElsewhereCreatesItOnce) {
  const ObjectId draft = make_draft();
  ASSERT_FALSE(draft_command(vlm_action_type::update_draft, draft));
  const std::string old_id = stored(draft).draft_id;
  EXPECT_EQ(client().del(gmail + "/drafts/" + old_id, token()).status, 204);
  // Drops the first upload's create, so the counts below belong to the second upload alone.
  client().control("DELETE", "/_fake/requests");
  LogCapture log;
  EXPECT_FALSE(draft_command(vlm_action_type::update_draft, draft));
  // The upload first tries the stored id and, when that draft is gone, creates a new one within
  // the same command, so the caller sees no error.
  EXPECT_EQ(count_requests("gmail.users.drafts.update"), 1);
  EXPECT_EQ(count_requests("gmail.users.drafts.create"), 1);
  EXPECT_NE(log.text().find("update_draft gone, creating"), std::string::npos);
  const Stored s = stored(draft);
  // The store must take the new id, or the next upload would go to the missing draft again.
  EXPECT_NE(s.draft_id, old_id);
  EXPECT_EQ(s.online, 1);
  ASSERT_EQ(fake_drafts(draft).size(), 1u);
  EXPECT_EQ(fake_drafts(draft)[0]["id"], s.draft_id);
}

TEST_F(DraftActionsNetTest, AnAliasUploadsWithItsOwnersAuthorization) {
  const ObjectId draft = make_draft(composer_type::new_message, "", [](Transaction& t, VLMLocalMessage& local) {
    VLMAlias alias = VLMAlias::create(t);
    alias.set_mail(std::string("alice@work.example.com"));
    alias.set_alias(1);
    alias.set_account(local.account());
    // Replaces the sender alone; the draft's account is still Alice's, and that decides whose
    // token is sent.
    local.set_sender(alias);
  });
  EXPECT_FALSE(draft_command(vlm_action_type::update_draft, draft));
  const std::vector<nlohmann::json> creates = calls("gmail.users.drafts.create");
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0]["account"], alice_mail);
  // make_draft() set Alice's own mail as the from address, so the alias in the header shows that
  // the upload goes by the sender.
  EXPECT_NE(fake_from(stored(draft).draft_id).find("alice@work.example.com"), std::string::npos);
}

TEST_F(DraftActionsNetTest, ACreateRecordSendsNothingAndFails) {
  const ObjectId draft = make_draft();
  const std::optional<VLMError> error = draft_command(vlm_action_type::create_draft, draft);
  ASSERT_TRUE(error);
  // A create record is refused before any request is made; new Gmail drafts come from update_draft
  // when no draft id is stored.
  EXPECT_TRUE(error->is(gmail_error::no_query)) << error->text();
  EXPECT_EQ(requests().size(), 0u);
  EXPECT_EQ(last_outcome().substr(0, 7), "failed ");
  // Unlike the server error above, this failure is final, as sending the same record again would
  // fail in the same way.
  EXPECT_EQ(retryable(), 0);
}

}  // namespace

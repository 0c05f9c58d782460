// Sending from Alice's composers against google-fake, on the test clock: the window goes, the
// composer's sending banner (bound as the message list binds it) shows the subject through the
// five-second hold and its picture is kept, then the draft is uploaded and sent; a Cancel during
// the hold sends nothing; Send And Archive of a reply archives its thread once sent; a failed
// send is shown and its draft opens again in a composer; attached files go out with their own
// bytes and names (read back with GMime), and a file that is gone fails the send.
#include "composer/ComposerNetRig.h"

#include "Actions/Manager/VLMActionComposeActions.h"
#include "Actions/Operations/VLMActionSendDraftOperation.h"
#include "Composer/Attachments/VLMComposerAttachmentViewController.h"
#include "Composer/Banner/OVLComposerSendingViewController.h"
#include "Composer/Buttons/VLMComposerButtonsViewController.h"
#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Manager/VLMComposerMacManager.h"
#include "Composer/Window/VLMComposerWindow.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Network/VLMReachability.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/Layer/Transaction.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Selection/VLMPublishedFolder.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"
#include "Toolkit/Layer/OVLNSControllerView.h"
#include "Toolkit/Layer/OVLNSViewController.h"
#include "Toolkit/Layer/OVLViewControllerView.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "guisupport/GuiTest.h"
#include "support/MimeAttachments.h"
#include "support/TestFolders.h"

#include <gtkmm/window.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

namespace {

using namespace nova::test;
namespace fs = std::filesystem;

// The lower-cased mails of a header's address list, groups opened.
void collect_mails(InternetAddressList* list, std::set<std::string>& mails) {
  // A null list adds nothing, so neither the callers nor the recursion below check a header before
  // passing it in.
  if (!list) return;
  for (int i = 0; i < internet_address_list_length(list); ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    // A group carries a member list of its own, which goes into the same set; a mailbox inside a
    // group thus counts just like one named directly in the header.
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
      collect_mails(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), mails);
    } else if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      std::string mail = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
      // The cast to unsigned char matters: tolower is undefined for a negative char other than
      // EOF, which a non-ASCII byte can be.
      std::transform(mail.begin(), mail.end(), mail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      // A set drops repeats and order, so the expectations compare who is addressed, not how the
      // header lists them.
      mails.insert(mail);
    }
  }
}

// The From, To and Cc of an RFC 822 text, as GMime reads them.
struct Addressed {
  // Each set stays empty when its header names nobody.
  std::set<std::string> from, to, cc;
  // Tells a text that could not be read from a message with empty headers, since both leave the
  // three sets empty. Assert it before comparing the sets.
  bool parsed = false;
};
Addressed addressed_in(const std::string& rfc822) {
  Addressed found;
  // The message pointer is used inside the callback alone; what leaves it are the copied strings
  // in found.
  found.parsed = with_gmime_message(rfc822, [&](GMimeMessage* message) {
    collect_mails(g_mime_message_get_from(message), found.from);
    collect_mails(g_mime_message_get_to(message), found.to);
    collect_mails(g_mime_message_get_cc(message), found.cc);
  });
  return found;
}

// Fixture for sends that run through to the fake Gmail. A test opens a composer, fills it with
// write(), calls composer_send, waits in holding() until the hold sits on the test clock, advances
// the clock by the hold's length and waits in actions_done(). After that it reads the server's
// side through requests(), sent_bytes() or sent_with_subject(), and the local side through
// stored(). Time stands still unless a test advances the clock, so what is checked between
// holding() and advance() is the state during the hold.
class ComposerSendNetTest : public ComposerNetRig {
 protected:
  // The send's analytics events go to a state folder of the test's own.
  ComposerSendNetTest() { events_env.set("XDG_STATE_HOME", events_home.path().string()); }

  void SetUp() override {
    // A fatal failure inside the base SetUp would return from that function alone; the macro makes
    // this one stop as well, so no composer is opened on a rig that did not come up.
    ASSERT_NO_FATAL_FAILURE(ComposerNetRig::SetUp());
    open_composers(files().parent_path() / "RenderComposer");
    // The launcher is shared beyond this fixture, so TearDown sets it back to nullptr once the
    // composers are closed.
    VLMComposerLauncher::install(composers);
    manager->set_compose_router(std::make_shared<VLMActionComposeActions>(*manager, VLMPublishedFolder::shared()));
    // The banner as the message list keeps it: bound when the hold starts, unbound at the end.
    banner->view();
    for (const char* name : {vlm_send_notification::start_delay, vlm_send_notification::end_sending}) {
      // One observer body serves both names, and bind is captured by value for each. For
      // start_delay it is true and the shadow in the notification is bound; for end_sending it is
      // false, so the shadow is null and the banner is unbound, whatever that notification
      // carries.
      const bool bind = std::string(name) == vlm_send_notification::start_delay;
      tokens.push_back(nova::NotificationCenter::default_center().add_observer(
          name, nullptr, [this, bind](const nova::Notification& n) {
            const auto* shared = n.value<std::shared_ptr<VLMActionShadow>>("action_shadow");
            std::shared_ptr<VLMActionShadow> shadow = bind && shared ? *shared : nullptr;
            // The banner changes in a later turn of the main queue, not while the notification is
            // being delivered, so tests must wait for banner->action_shadow to change instead of
            // reading it straight away. The shared pointer is captured by value and keeps the
            // shadow alive until then.
            nova::DispatchQueue::main()->async([this, shadow] {
              // Without the label's fade, whose frames would wait on the test clock too.
              nova::layer::ScopedTransaction quiet(true);
              banner->set_action_shadow(shadow);
            });
          }));
    }
  }
  void TearDown() override {
    // The observers go first, as their callbacks capture this and use the banner; nothing posted
    // while the composers close is then passed on to it.
    tokens.clear();
    close_composers();
    if (banner_window) banner_window->destroy();
    // The preference data is shared by the tests of the process, so the value SendAndArchive sets
    // must not reach the next test. The wait lets the change settle before the rig is taken down.
    VLMPreferenceData::shared().set_value(vlm_pref::send_and_archive, std::int64_t{0});
    VLMPreferenceData::shared().wait_until_idle();
    VLMComposerLauncher::install(nullptr);
    ComposerNetRig::TearDown();
  }

  // A composer opened as the compose command opens it, from Alice's Inbox (answering the stored
  // message of that Gmail id when given).
  std::shared_ptr<VLMComposerViewController> launch(composer_type type = composer_type::new_message,
                                                    const std::string& answered = "") {
    // The launch hands no composer back here; next_composer() picks up the one that appears.
    composers->launch_composer(inbox_info(type, answered));
    return next_composer();
  }
  // A composer of the files given by path, as opening files with the application makes one.
  std::shared_ptr<VLMComposerViewController> launch_with_files(const std::vector<fs::path>& files) {
    VLMComposerInfoBag bag;
    for (const fs::path& file : files) bag.attachments.push_back(file.string());
    VLMShadowRef<VLMFolder> inbox;
    // The folder is looked up inside the read, and what is carried out of the transaction is the
    // shadow reference, not the VLMFolder.
    stack().perform_read([&](Transaction& t) {
      inbox = VLMShadowRef<VLMFolder>(folder(t, "INBOX"));
      return 0;
    });
    composers->launch_composer(VLMComposerInfo::init_custom(inbox, bag));
    return next_composer();
  }
  // A file of the user's, in a folder of that name.
  fs::path picked(const std::string& name, const std::string& bytes, const std::string& folder = "Picked") {
    // The folder is part of the path so that two files can share a name: report.pdf under March
    // and report.pdf under April are separate files with bytes of their own.
    const fs::path file = picked_files.path() / folder / name;
    write_file(file, bytes);
    return file;
  }
  // The raw bytes of the sent message of that subject, as Gmail keeps them.
  std::string sent_bytes(const std::string& subject) {
    const auto found = ok(gmail + "/messages?q=" + url_encode("in:sent subject:\"" + subject + "\""));
    // Exactly one match is required. With none or several the result is an empty string, so a
    // comparison of attachments fails instead of silently reading some other message.
    if (!found.contains("messages") || found["messages"].size() != 1) return {};
    const auto raw = ok(gmail + "/messages/" + found["messages"][0]["id"].get<std::string>() + "?format=raw");
    // Gmail's raw format is the whole RFC 822 text in base64url; text that cannot be decoded also
    // ends as an empty string.
    return nova::test::base64url_decode(raw.value("raw", "")).value_or("");
  }
  // The whole way of a send that is expected to finish. Its assertions return from this helper
  // alone: the calling test records the failure and still goes on to its own checks.
  void send_and_wait(const std::shared_ptr<VLMComposerViewController>& composer) {
    composer->composer_send(0);
    ASSERT_TRUE(holding());
    // The step is the operation's own constant, so a change to the length of the hold is followed
    // here without an edit.
    clock->advance(std::chrono::seconds(VLMActionSendDraftOperation::delay_seconds));
    ASSERT_TRUE(actions_done());
  }
  // The next composer window to open.
  std::shared_ptr<VLMComposerViewController> next_composer() {
    const auto found = ComposerHarness::wait_for_new(*composers, seen);
    // A side effect the tests rely on: draft moves on to the newest composer's draft. A test that
    // expects a second composer has to copy the id first, as the failing sends do with sent_draft.
    // When no composer comes, draft keeps its earlier value.
    if (found && found->draft_monitor) draft = found->draft_monitor->object();
    return found;
  }
  // The user's To, subject and words.
  void write(const std::shared_ptr<VLMComposerViewController>& composer, const std::string& subject,
             const std::string& words) {
    const auto& message = composer->composer_message();
    // A To that is already filled is left alone, so a reply still goes to the person it answers,
    // while a new message gets Bob.
    if (message->recipients_of_type(recipient_type::to).empty())
      message->set_recipients_of_type(recipient_type::to, {VLMComposerAddress("bob@example.com", "Bob")});
    message->set_subject(subject);
    // The words go through the test pane as typing, not straight into the message. The cast is to
    // a reference, so another kind of editor pane throws here instead of being passed over.
    dynamic_cast<ComposerTestPane&>(*composer->editor_view_controller()).type(words);
    message->mark_modified();
    // Work that the change puts on the main queue is run now, so the caller can send or look at
    // the buttons at once.
    nova::drain_main_queue();
  }
  // The window has gone and the send holds: the banner is bound and the hold waits on the clock.
  bool holding() {
    // Both halves are needed: the banner is bound through the main queue, and the hold registers
    // its wake-up separately. The count must be exactly 1. Were another timer, such as an
    // auto-save, still waiting on the clock, it would be 2 and the hold would not count as
    // reached, so advancing the clock afterwards wakes the hold and nothing else.
    const bool held = wait_until([&] { return banner->action_shadow && clock->pending_count() == 1; });
    if (!held) {
      // A plain timeout would not tell which half was missing, so the message gives the binding,
      // the number of wake-ups and the time to the nearest one.
      ADD_FAILURE() << "bound " << (banner->action_shadow != nullptr) << ", " << clock->pending_count()
                    << " wake-ups waiting, the first in "
                    << std::chrono::duration_cast<std::chrono::milliseconds>(clock->next_deadline() - clock->now()).count()
                    << " ms";
    }
    return held;
  }
  bool actions_done() { return actions.done(); }
  int drafts_requests() {
    int count = 0;
    // find() == 0 is a prefix test, added as 0 or 1. Requests for drafts.create and drafts.send
    // give 2; a messages request, or one without an api_method, adds nothing.
    for (const auto& request : requests()) count += request.value("api_method", "").find("gmail.users.drafts.") == 0;
    return count;
  }
  // Gives the place of the first request of that method in the order the fake received them, or -1
  // when there was none. Comparing two results therefore tells which call came first.
  int index_of(const std::string& api_method) {
    int at = 0;
    for (const auto& request : requests()) {
      if (request.value("api_method", "") == api_method) return at;
      ++at;
    }
    return -1;
  }
  std::size_t sent_with_subject(const std::string& subject) {
    const auto found = ok(gmail + "/messages?q=" + url_encode("in:sent subject:\"" + subject + "\""));
    // An answer without a messages key means that nothing was found.
    return found.contains("messages") ? found["messages"].size() : 0;
  }
  // The banner drawn in a window of its own, as at the foot of the list.
  void picture_banner(const std::string& name) {
    // The host and the window are members, not locals, because the banner has to stay in a live
    // window after this helper returns; TearDown destroys the window.
    host = std::make_shared<OVLNSViewController>();
    banner_window = std::make_unique<Gtk::Window>();
    banner_window->set_default_size(500, 36);
    banner_window->set_child(host->view());
    banner_window->present();
    host->my_host_layer->add_sub_view(banner->view());
    fill_superlayer(*banner->view());
    // Mapping and layout come after present(), so the picture waits for both. The 500 must match
    // the default width set above, or the wait never ends well; the three frames after it give the
    // banner time to be drawn at that size.
    ASSERT_TRUE(wait_until([&] { return host->host_view()->get_mapped() && host->host_view()->get_width() == 500; }));
    ASSERT_TRUE(wait_frames(*banner_window, 3));
    EXPECT_TRUE(save_png(*banner_window, artifact(name)));
  }

  // Declared ahead of events_env on purpose of order: members are destroyed in reverse, so the
  // environment object goes before the folder that the variable names.
  ScratchFolder events_home;
  ScopedEnvironment events_env;
  std::shared_ptr<OVLComposerSendingViewController> banner = std::make_shared<OVLComposerSendingViewController>();
  std::shared_ptr<OVLNSViewController> host;
  // Stays null unless a test calls picture_banner(), which is why TearDown checks it.
  std::unique_ptr<Gtk::Window> banner_window;
  // One token for each of the two notifications; they are held for the length of the test so that
  // the observers stay registered.
  std::vector<nova::ObserverToken> tokens;
  ScratchFolder picked_files;
  // The draft of the composer that opened last, set by next_composer().
  ObjectId draft;
};

TEST_F(ComposerSendNetTest, SendHidesTheWindowHoldsFiveSecondsThenUploadsAndSends) {
  auto composer = launch();
  ASSERT_TRUE(composer);
  write(composer, "Lunch plans for Friday", "Shall we meet at noon?");
  composer->composer_send(0);
  // Checked with no wait in between: the window has to be hidden by the time composer_send
  // returns, before any save or hold has had a turn.
  EXPECT_FALSE(composer->window()->get_visible()) << "the window goes at once";
  ASSERT_TRUE(holding());
  EXPECT_TRUE(composers->composers().empty()) << "the window is let go once the message is stored";
  // The banner shortens the subject: of its 22 characters the first 15 are kept, followed by three
  // dots.
  EXPECT_EQ(banner->empty_label()->text_layer->text(), "Lunch plans for...");
  // The clock has not moved yet, so a request found here would have gone out ahead of the hold.
  EXPECT_EQ(drafts_requests(), 0) << "nothing reaches Gmail during the hold";
  picture_banner("sending-banner.png");

  clock->advance(std::chrono::seconds(VLMActionSendDraftOperation::delay_seconds));
  ASSERT_TRUE(actions_done());
  const int create = index_of("gmail.users.drafts.create");
  const int send = index_of("gmail.users.drafts.send");
  ASSERT_GE(create, 0);
  // This covers a missing send as well: index_of would give -1, which is not greater than a create
  // index of 0 or more.
  EXPECT_GT(send, create);
  EXPECT_EQ(sent_with_subject("Lunch plans for Friday"), 1u);
  EXPECT_FALSE(stored(draft).exists) << "the local draft is gone once sent";
  // The unbinding goes through the main queue after the end notification, so it may come later
  // than the end of the actions.
  ASSERT_TRUE(wait_until([&] { return banner->action_shadow == nullptr; }));
  EXPECT_EQ(banner->empty_label()->text_layer->text(), "");
  EXPECT_TRUE(alerts.empty());
}

TEST_F(ComposerSendNetTest, CancelDuringTheHoldSendsNothingAndKeepsTheDraft) {
  auto composer = launch();
  ASSERT_TRUE(composer);
  write(composer, "Not yet", "Second thoughts.");
  composer->composer_send(0);
  ASSERT_TRUE(holding());
  auto& cancel = *banner->empty_btn();
  // The button's action is called directly with the button itself as its argument, so the banner
  // needs no window and no pointer event here.
  cancel.click_block(cancel);
  // The clock is not advanced in this test. That the actions finish shows the cancel itself ends
  // the hold, without waiting for the five seconds.
  ASSERT_TRUE(actions_done());
  ASSERT_TRUE(wait_until([&] { return banner->action_shadow == nullptr; }));
  EXPECT_EQ(drafts_requests(), 0);
  EXPECT_EQ(sent_with_subject("Not yet"), 0u);
  // One snapshot is taken after the send has ended, and the three checks below look at the same
  // state.
  const Stored kept = stored(draft);
  EXPECT_TRUE(kept.exists);
  EXPECT_TRUE(kept.in_drafts);
  EXPECT_NE(kept.html.find("Second thoughts."), std::string::npos);
  EXPECT_TRUE(alerts.empty()) << "a cancel is no failure";
}

TEST_F(ComposerSendNetTest, SendAndArchiveOfAReplyArchivesItsThreadOnceSent) {
  // Of the returned pair, first is the message id that the reply answers and second is the thread.
  // Passing second to the next two deliveries puts all three messages in one thread, so the
  // archive has more than the answered message to clear.
  const auto first = deliver("Carol <carol@example.com>", {"INBOX"});
  deliver("Carol <carol@example.com>", {"INBOX"}, first.second);
  const auto last = deliver("Carol <carol@example.com>", {"INBOX"}, first.second);
  fetch_mailbox();
  // Makes sure the label is there to begin with; otherwise its absence at the end would prove
  // nothing.
  ASSERT_TRUE(fake_labels(first.second).count("INBOX"));
  // Set before the composer opens, because the second button is shown only when the user wants it.
  VLMPreferenceData::shared().set_value(vlm_pref::send_and_archive, std::int64_t{1});
  VLMPreferenceData::shared().wait_until_idle();
  auto composer = launch(composer_type::reply, last.first);
  ASSERT_TRUE(composer);
  auto& buttons = dynamic_cast<VLMComposerButtonsViewController&>(*composer->buttons_controller());
  ASSERT_FALSE(buttons.send_and_archive_btn()->hidden());
  write(composer, "Re: Action", "Done, thanks.");
  auto& archive = *buttons.send_and_archive_btn();
  archive.click_block(archive);
  ASSERT_TRUE(holding());
  // Looked at during the hold: archiving must wait for the send, as a cancel could still come.
  EXPECT_TRUE(fake_labels(first.second).count("INBOX")) << "archived before the send";
  clock->advance(std::chrono::seconds(VLMActionSendDraftOperation::delay_seconds));
  ASSERT_TRUE(actions_done());
  EXPECT_EQ(index_of("gmail.users.drafts.send") >= 0, true);
  EXPECT_FALSE(fake_labels(first.second).count("INBOX")) << "the thread is still in the Inbox";
  EXPECT_TRUE(alerts.empty());
}

TEST_F(ComposerSendNetTest, AReplyAllFromAnAliasLeavesOutEveryAddressOfTheAccount) {
  // Alice's aliases: the desk one is named first among her addresses, so the reply-all goes
  // from it; her main address and her home alias are hers as well.
  const std::string desk = "alice.desk@example.org", home = "alice@home.example.org";
  stack().perform_sync([&](Transaction& t) {
    const VLMAccount alice = account->account.in(t);
    // The post-increment below gives the desk alias 2 and the home alias 3.
    std::int16_t order = 2;
    for (const std::string& mail : {desk, home}) {
      VLMAlias alias = VLMAlias::create(t);
      alias.set_mail(mail);
      alias.set_alias(1);
      alias.set_account(alice);
      alias.set_accountType(2);
      alias.set_accountState(1);
      alias.set_order(order++);
    }
  });
  // Alice's three addresses are spread over both headers, each next to outsiders: desk and main in
  // To with Dave, home in Cc with Erin. A filter that looked at one header, or that knew the
  // sender's address alone, would leave one of hers in the reply.
  const std::string answered =
      deliver_raw("From: Carol <carol@example.com>\r\n"
                  "To: Alice at her desk <" + desk + ">, Alice <" + alice_mail + ">, Dave <dave@example.com>\r\n"
                  "Cc: <" + home + ">, Erin <erin@example.com>\r\n"
                  "Subject: Team lunch\r\nMessage-ID: <team-lunch@example.com>\r\n"
                  "Date: Mon, 04 Mar 2024 10:00:00 +0000\r\n\r\nWho comes?\r\n",
                  {"INBOX"})
          .first;
  fetch_mailbox();
  auto composer = launch(composer_type::reply_all, answered);
  ASSERT_TRUE(composer);
  const auto& sender = composer->composer_message()->sender().account_shadow;
  ASSERT_TRUE(sender);
  // The case rests on this: the reply must go from the alias, so that her main address is no
  // longer the sender and has to be recognised as hers in another way.
  ASSERT_EQ(sender->mail, desk);
  write(composer, "Re: Team lunch", "Count me in.");
  composer->composer_send(0);
  ASSERT_TRUE(holding());
  clock->advance(std::chrono::seconds(VLMActionSendDraftOperation::delay_seconds));
  ASSERT_TRUE(actions_done());
  // The streamed part is evaluated only when the assertion fails, so front() is never called on an
  // empty list.
  ASSERT_TRUE(alerts.empty()) << alerts.front();

  const nlohmann::json found = ok(gmail + "/messages?q=" + url_encode("in:sent subject:\"Re: Team lunch\""));
  ASSERT_EQ(found.value("messages", nlohmann::json::array()).size(), 1u) << found.dump();
  const nlohmann::json raw = ok(gmail + "/messages/" + found["messages"][0]["id"].get<std::string>() + "?format=raw");
  const std::optional<std::string> bytes = nova::google::base64url_decode(raw.value("raw", ""));
  ASSERT_TRUE(bytes);
  const Addressed sent = addressed_in(*bytes);
  ASSERT_TRUE(sent.parsed) << *bytes;
  EXPECT_EQ(sent.from, std::set<std::string>{desk});
  // Carol comes from the From of the answered message and Dave from its To, where desk and the
  // main address are dropped. In the Cc below, home is dropped and Erin stays.
  EXPECT_EQ(sent.to, (std::set<std::string>{"carol@example.com", "dave@example.com"}));
  EXPECT_EQ(sent.cc, std::set<std::string>{"erin@example.com"});
}

TEST_F(ComposerSendNetTest, AFailedSendIsShownAndTheDraftOpensAgainWithItsText) {
  // The fault is laid on the send request, not on the creation of the draft, and it is set before
  // the composer opens.
  client().control("POST", "/_fake/faults", {{"path", gmail + "/drafts/send"}, {"status", 500}, {"count", -1}});
  auto composer = launch();
  ASSERT_TRUE(composer);
  write(composer, "Important", "Words that must not be lost.");
  composer->composer_send(0);
  ASSERT_TRUE(holding());
  // Copied now because the reopened composer goes through next_composer(), which overwrites draft.
  const ObjectId sent_draft = draft;
  clock->advance(std::chrono::seconds(VLMActionSendDraftOperation::delay_seconds));
  // The alert marks the end of the failed attempt; the composer that opens again is awaited
  // separately below.
  ASSERT_TRUE(wait_until([&] { return !alerts.empty(); }));
  EXPECT_EQ(alerts[0], "The message could not be sent");
  auto reopened = next_composer();
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->composer_message()->subject(), "Important");
  EXPECT_NE(reopened->composer_message()->html().find("Words that must not be lost."), std::string::npos);
  // The message comes back as a stored draft being edited, not as a new message holding a copy of
  // the text.
  EXPECT_EQ(reopened->composer_message()->type(), composer_type::editor);
  EXPECT_TRUE(stored(sent_draft).exists);
  EXPECT_TRUE(stored(sent_draft).in_drafts);
  EXPECT_EQ(sent_with_subject("Important"), 0u);
}

TEST_F(ComposerSendNetTest, AFileRemovedAndAttachedAgainUnderItsNameGoesOutWithItsNewBytes) {
  auto composer = launch();
  ASSERT_TRUE(composer);
  write(composer, "Two files", "Both are attached.");
  auto strip = composer->attachment_strip();
  ASSERT_TRUE(strip->add_external_attachment(picked("notes.txt", "the notes")));
  ASSERT_TRUE(strip->add_external_attachment(picked("report.pdf", "%PDF the first report")));
  // A tick stores both files with the draft.
  clock->advance(VLMComposerViewController::auto_save_interval);
  ASSERT_TRUE(actions_done());
  ASSERT_TRUE(wait_until([&] { return strip->tile_count() == 2; }));
  // Tile 1 is report.pdf, the second file attached. Its replacement comes from another folder, so
  // the two differ in path and bytes but not in name.
  strip->tile_at(1)->activate_action("tile.remove");
  ASSERT_TRUE(strip->add_external_attachment(picked("report.pdf", "%PDF the corrected report", "Newer")));
  send_and_wait(composer);
  EXPECT_EQ(attached_files(sent_bytes("Two files")),
            (AttachedFiles{{"notes.txt", "the notes"}, {"report.pdf", "%PDF the corrected report"}}));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(ComposerSendNetTest, OfTwoFilesOfOneNameTheOneKeptGoesOutWithItsOwnBytes) {
  auto composer =
      launch_with_files({picked("report.pdf", "%PDF March", "March"), picked("report.pdf", "%PDF April", "April")});
  ASSERT_TRUE(composer);
  write(composer, "Reports", "The April one.");
  auto strip = composer->attachment_strip();
  ASSERT_TRUE(wait_until([&] { return strip->tile_count() == 2; }));
  // Both files are read back before one is removed: the strip must already hold them apart, since
  // a shared place on disk would give the same bytes twice.
  EXPECT_EQ(read_file(strip->my_external_attachments[0].local_url), "%PDF March");
  EXPECT_EQ(read_file(strip->my_external_attachments[1].local_url), "%PDF April");
  // With March at 0 removed, the April file is the one left to go out.
  strip->tile_at(0)->activate_action("tile.remove");
  send_and_wait(composer);
  EXPECT_EQ(attached_files(sent_bytes("Reports")), (AttachedFiles{{"report.pdf", "%PDF April"}}));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(ComposerSendNetTest, ADraftStoredByAnEarlierRunKeepsItsFilesAndTakesANewOneOfAnOldName) {
  // Files as earlier runs stored them: directly in the draft's folder, under their names.
  const ObjectId stored_draft = make_draft(composer_type::new_message, "", [](Transaction& t, VLMLocalMessage& local) {
    for (const auto& [name, bytes] : {std::pair{"notes.txt", "the old notes"}, std::pair{"plan.pdf", "%PDF the old plan"}}) {
      VLMLocalAttachment record = VLMLocalAttachment::create(t);
      record.set_message(local);
      record.set_name(std::string(name));
      record.set_external(1);
      record.set_is_local(1);
      record.set_downloaded(1);
      write_file(VLMPathUtility::get_message_path(local, true) / name, bytes);
    }
    // The counts have to agree with the two records created above, both of them external.
    local.set_attachmentCount(2);
    local.set_attachmentExternalCount(2);
  });
  composers->open_composer(stored_draft);
  auto composer = next_composer();
  ASSERT_TRUE(composer);
  auto strip = composer->attachment_strip();
  ASSERT_TRUE(wait_until([&] { return strip->tile_count() == 2; }));
  // Looked up by name, so the test does not depend on the order in which the stored files are
  // loaded.
  const auto plan = std::find_if(strip->my_external_attachments.begin(), strip->my_external_attachments.end(),
                                 [](const VLMComposerAttachment& a) { return a.name == "plan.pdf"; });
  ASSERT_NE(plan, strip->my_external_attachments.end());
  EXPECT_EQ(read_file(plan->local_url), "%PDF the old plan");
  // The position is worked out from the iterator before the list changes; plan must not be used
  // after this call, as removing an element invalidates it.
  strip->remove_attachments({static_cast<std::size_t>(plan - strip->my_external_attachments.begin())});
  ASSERT_TRUE(strip->add_external_attachment(picked("plan.pdf", "%PDF the new plan")));
  // This test writes no subject of its own, so the one the draft was made with is read from the
  // store; sent_bytes() needs it to find the message.
  const std::string subject = stack().perform_read(
      [&](Transaction& t) { return VLMLocalMessage(t.object(stored_draft)).subject().value_or(""); });
  send_and_wait(composer);
  EXPECT_EQ(attached_files(sent_bytes(subject)),
            (AttachedFiles{{"notes.txt", "the old notes"}, {"plan.pdf", "%PDF the new plan"}}));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(ComposerSendNetTest, ASendWhoseFileIsGoneFailsSaysWhichAndSendsNothing) {
  auto composer = launch();
  ASSERT_TRUE(composer);
  write(composer, "The contract", "Signed copy attached.");
  auto strip = composer->attachment_strip();
  ASSERT_TRUE(strip->add_external_attachment(picked("contract.pdf", "%PDF signed")));
  // The file goes after the strip has accepted it, so the attachment is still listed and its
  // absence can first come to light when the draft is sent.
  fs::remove(strip->my_external_attachments[0].local_url);
  composer->composer_send(0);
  ASSERT_TRUE(holding());
  // Kept aside because next_composer() below replaces draft with that of the reopened composer.
  const ObjectId sent_draft = draft;
  clock->advance(std::chrono::seconds(VLMActionSendDraftOperation::delay_seconds));
  ASSERT_TRUE(wait_until([&] { return !alerts.empty(); }));
  EXPECT_EQ(alerts[0], "The message could not be sent");
  // The detail text belongs to the alert at the same index, and it must name the file so that the
  // user knows what to attach again.
  EXPECT_NE(alert_details[0].find("contract.pdf"), std::string::npos) << alert_details[0];
  ASSERT_TRUE(next_composer()) << "the draft opens again";
  ASSERT_TRUE(actions_done());
  EXPECT_TRUE(stored(sent_draft).exists);
  EXPECT_TRUE(stored(sent_draft).in_drafts);
  // All three draft calls are checked, since a draft uploaded without its file would already be
  // wrong even if it were never sent.
  for (const char* method : {"gmail.users.drafts.create", "gmail.users.drafts.update", "gmail.users.drafts.send"})
    EXPECT_EQ(index_of(method), -1) << method << ": nothing went to Gmail without the file";
  EXPECT_EQ(sent_with_subject("The contract"), 0u);
}

}  // namespace

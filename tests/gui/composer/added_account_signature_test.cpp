// The signature of an account as the user gets it, end to end against google-fake: the account
// added through the add-account chain (whose alias refresh stores its Gmail signature), a new
// message opened by the compose command in a composer with the web editor, and the draft saved
// from the menu and uploaded, or the message sent, by an action manager of the test's own. What
// the fake received is read back with GMime.
#include "ComposerHarness.h"
#include "WebEditorPage.h"

#include "Accounts/AddAccountChainNetTest.h"
#include "Actions/ActionNetTest.h"
#include "Actions/Manager/VLMActionComposeActions.h"
#include "Actions/Operations/VLMActionSendDraftOperation.h"
#include "Composer/Attachments/VLMComposerAttachmentCollectionViewItem.h"
#include "Composer/Attachments/VLMComposerAttachmentViewController.h"
#include "Composer/Editor/VLMComposerEditorViewController.h"
#include "Drafts/Operations/VLMDraftOperationsInstall.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Google/Base64Url.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Selection/VLMPublishedFolder.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "support/MimeAttachments.h"
#include "support/MimeParts.h"
#include "support/TestFolders.h"

#include <filesystem>
#include <optional>

namespace {

using namespace nova::test;
namespace fs = std::filesystem;
using Transaction = nova::data::Transaction;

// Alice's signature and her work address's, as the fake's send-as settings hold them.
const std::string alice_signature = "<div>-- <br>Alice</div>";
const std::string work_mail = "alice@work.example.com";

class AddedAccountSignatureTest : public AddAccountChainNetTest {
 protected:
  void SetUp() override {
    AddAccountChainNetTest::SetUp();
    vlm_install_action_operations();
    vlm_install_draft_operations();
    VLMActionFolderRefreshTarget::install(target);
    manager = std::make_unique<VLMActionManager>(VLMPublishedFolder::shared(),
                                                 [] { return VLMActionManager::ThreadRefs{}; });
    const fs::path render = files().parent_path() / "RenderComposer" / "v1";
    assets.emplace(render);
    harness.set_up(render, network, actions.runner());
    VLMComposerEditorPane::install_factory([] { return std::make_shared<VLMComposerEditorViewController>(); });
    VLMComposerLauncher::install(composers);
    manager->set_compose_router(std::make_shared<VLMActionComposeActions>(*manager, VLMPublishedFolder::shared()));
  }
  void TearDown() override {
    ComposerHarness::close_all(*composers);
    actions.done();
    VLMComposerLauncher::install(nullptr);
    composers.reset();
    harness.tear_down();
    manager.reset();
    VLMPublishedFolder::shared()->set_folder({});
    VLMActionFolderRefreshTarget::install(nullptr);
    assets.reset();
    AddAccountChainNetTest::TearDown();
  }

  // Alice's account, added as the accounts pane adds it, with her Inbox selected.
  void add_alice() {
    client().control("PUT", "/_fake/consent", {{"approve_as", alice_mail}});
    const Outcome outcome = add_account();
    ASSERT_TRUE(outcome.finished);
    ASSERT_FALSE(outcome.error) << outcome.error->text();
    stack().perform_read([&](Transaction& t) {
      const VLMAccount alice =
          VLMAccount::fetch_one(t, VLMAccount::request().where(nova::data::Key("mail") == alice_mail));
      ASSERT_TRUE(alice);
      const VLMFolder inbox = VLMAccountUtility::folder_with_label_id(alice, "INBOX");
      VLMPublishedFolder::shared()->set_folder(VLMShadowRef<VLMFolder>(inbox));
    });
    // From here on the composers' auto-save waits on the test's clock.
    use_clock.emplace(clock);
  }

  // A new message from the compose command, its page ready.
  std::shared_ptr<VLMComposerViewController> compose() {
    VLMActionCommand command;
    command.action_type = vlm_action_type::compose;
    manager->run_action(std::move(command));
    const auto found = ComposerHarness::wait_for_new(*composers, seen);
    if (!found || !page_read(found)) return nullptr;
    return found;
  }

  // A file the user picks, in a folder of its own.
  fs::path picked(const std::string& folder, const std::string& name, const std::string& bytes) {
    const fs::path file = picked_files.path() / folder / name;
    write_file(file, bytes);
    return file;
  }
  // The RFC 822 bytes of the sent message with that subject, as the fake keeps them.
  std::string sent_raw(const std::string& subject) {
    const nlohmann::json found = ok(gmail + "/messages?q=" + url_encode("in:sent subject:\"" + subject + "\""));
    const nlohmann::json list = found.value("messages", nlohmann::json::array());
    EXPECT_EQ(list.size(), 1u) << found.dump();
    if (list.size() != 1) return {};
    const nlohmann::json got = ok(gmail + "/messages/" + list[0].at("id").get<std::string>() + "?format=raw");
    return base64url_decode(got.value("raw", "")).value_or("");
  }
  std::string draft_html(nova::data::ObjectId draft) {
    return stack().perform_read([&](Transaction& t) { return VLMLocalMessage(t.object(draft)).html().value_or(""); });
  }
  // The RFC 822 bytes of the fake's one draft with the local draft's Message-ID.
  std::string uploaded_raw(nova::data::ObjectId draft) {
    const std::string message_id = stack().perform_read(
        [&](Transaction& t) { return VLMLocalMessage(t.object(draft)).messageId().messageId().value_or(""); });
    const nlohmann::json found = ok(gmail + "/drafts?q=" + url_encode("rfc822msgid:" + message_id));
    const nlohmann::json drafts = found.value("drafts", nlohmann::json::array());
    EXPECT_EQ(drafts.size(), 1u) << found.dump();
    if (drafts.size() != 1) return {};
    const nlohmann::json got = ok(gmail + "/drafts/" + drafts[0].at("id").get<std::string>() + "?format=raw");
    return base64url_decode(got.at("message").value("raw", "")).value_or("");
  }

  std::shared_ptr<RecordingRefreshTarget> target = std::make_shared<RecordingRefreshTarget>();
  std::unique_ptr<VLMActionManager> manager;
  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  std::optional<nova::ScopedClock> use_clock;
  std::shared_ptr<nova::ScriptedNetworkMonitor> network = std::make_shared<nova::ScriptedNetworkMonitor>(true);
  std::shared_ptr<VLMComposerMacManager> composers = std::make_shared<VLMComposerMacManager>();
  ComposerHarness harness;
  std::vector<ComposerHarness::Composer> seen;
  CountedComposerActions<std::unique_ptr<VLMActionManager>> actions{manager};
  std::optional<ScopedComposerAssets> assets;
  ScratchFolder picked_files;
};

// Nothing but the add-account chain touches the account: its new message carries its Gmail
// signature in the page, the stored draft and the uploaded message; its alias signs too.
TEST_F(AddedAccountSignatureTest, ANewMessageOfAnAddedAccountCarriesItsGmailSignature) {
  add_alice();
  stack().perform_read([&](Transaction& t) {
    const VLMAccount work = VLMAccount::fetch_one(t, VLMAccount::request().where(nova::data::Key("mail") == work_mail));
    ASSERT_TRUE(work) << "the alias refresh stored no alias";
    EXPECT_EQ(work.useSignature(), 1);
  });

  auto composer = compose();
  ASSERT_TRUE(composer);
  ASSERT_TRUE(composer->draft_monitor);
  const nova::data::ObjectId draft = composer->draft_monitor->object();
  EXPECT_EQ(composer->composer_message()->sender().account_shadow->mail, alice_mail);
  EXPECT_EQ(page_signature_text(composer), "-- Alice");
  EXPECT_NE(draft_html(draft).find(alice_signature), std::string::npos) << draft_html(draft);

  composer->save_draft(nullptr);
  ASSERT_TRUE(wait_until([&] { return actions.started.load() > 0; })) << "the save started no upload";
  ASSERT_TRUE(actions.done());
  EXPECT_EQ(count_requests("gmail.users.drafts.create"), 1);
  const std::vector<std::string> html = parts_of_type(uploaded_raw(draft), "text/html");
  ASSERT_EQ(html.size(), 1u);
  const auto block = html[0].find("gmail_signature");
  ASSERT_NE(block, std::string::npos) << html[0];
  EXPECT_NE(html[0].find(alice_signature, block), std::string::npos) << html[0];
}

// What the user wrote leaves as written: the words and the account's signature in the HTML part
// (and nothing of the editor's page), and two files, one of them removed after a save and
// attached again under its name with other bytes before Send.
TEST_F(AddedAccountSignatureTest, AMessageGoesOutWithItsWordsSignatureAndFilesAsWritten) {
  add_alice();
  auto composer = compose();
  ASSERT_TRUE(composer);
  const auto& message = composer->composer_message();
  message->set_recipients_of_type(recipient_type::to, {VLMComposerAddress("bob@example.com", "Bob")});
  message->set_subject("Figures for Monday");
  type_into_page(composer, "The figures are attached.");
  auto strip = composer->attachment_strip();
  ASSERT_TRUE(strip->add_external_attachment(picked("Desk", "notes.txt", "the notes")));
  ASSERT_TRUE(strip->add_external_attachment(picked("Desk", "figures.csv", "a,b\n1,2\n")));
  clock->advance(VLMComposerViewController::auto_save_interval);  // the files are stored with the draft
  ASSERT_TRUE(wait_until([&] { return actions.started.load() > 0; })) << "the tick uploaded nothing";
  ASSERT_TRUE(actions.done());
  ASSERT_TRUE(wait_until([&] { return strip->tile_count() == 2; }));
  strip->tile_at(1)->activate_action("tile.remove");
  ASSERT_TRUE(strip->add_external_attachment(picked("Newer", "figures.csv", "a,b\n3,4\n")));

  composer->composer_send(0);
  // The window goes and the send holds for its delay, the one wake-up left on the clock.
  ASSERT_TRUE(wait_until([&] { return composers->composers().empty() && clock->pending_count() == 1; }));
  clock->advance(std::chrono::seconds(VLMActionSendDraftOperation::delay_seconds));
  ASSERT_TRUE(actions.done());

  const std::string raw = sent_raw("Figures for Monday");
  const std::vector<std::string> html = parts_of_type(raw, "text/html");
  ASSERT_EQ(html.size(), 1u) << raw;
  EXPECT_NE(html[0].find("The figures are attached."), std::string::npos) << html[0];
  const auto block = html[0].find("gmail_signature");
  ASSERT_NE(block, std::string::npos) << html[0];
  EXPECT_NE(html[0].find(alice_signature, block), std::string::npos) << html[0];
  for (const char* markup : {"contenteditable", "vlm_editor", "nova-render:", "../Assets", "Content-Security-Policy"})
    EXPECT_EQ(html[0].find(markup), std::string::npos) << markup << " in " << html[0];
  EXPECT_EQ(attached_files(raw), (AttachedFiles{{"figures.csv", "a,b\n3,4\n"}, {"notes.txt", "the notes"}}));
}

}  // namespace

// Forwarding one of Alice's messages whose attachments are still on Gmail, through the compose
// command, the application's attachment fetcher and real composer windows against google-fake,
// on the test clock: the composer opens once the download has ended, with the files it brought,
// even when the application resigned active meanwhile; an attachment that could not be
// downloaded is named in an alert over the composer.
#include "composer/ComposerHarness.h"
#include "Drafts/DraftNetTest.h"

#include "Actions/Manager/VLMActionComposeActions.h"
#include "App/Delegate/VLMAppAttachmentFetcher.h"
#include "App/Delegate/VLMAppDelegate.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/UI/Alert.h"
#include "Store/Selection/VLMPublishedFolder.h"
#include "Viewer/Attachments/VLMViewerAttachmentManager.h"
#include "guisupport/GuiTest.h"

#include <glib.h>

#include <fstream>
#include <iterator>

namespace {

using namespace nova::test;

struct File {
  std::string name, bytes;
};

std::string mime_base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = text;
  g_free(text);
  return out;
}

struct RecordedAlert {
  std::string message, detail;
  bool has_parent = false;
};

class ComposeFetchNetTest : public DraftNetTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    DraftNetTest::SetUp();
    harness.set_up(files().parent_path() / "RenderComposer", network, actions.runner());
    VLMComposerLauncher::install(composers);
    VLMAttachmentFetcher::install(std::make_shared<VLMAppAttachmentFetcher>());
    manager->set_compose_router(std::make_shared<VLMActionComposeActions>(*manager, VLMPublishedFolder::shared()));
    // As the viewer has it from its start on.
    VLMViewerAttachmentManager::shared().start_observing(nova::NotificationCenter::default_center());
    delegate->post_load_targets.clean_messages = [](std::function<void(std::optional<VLMError>)> done) {
      done(std::nullopt);
    };
    nova::ui::set_alert_responder([this](const nova::ui::AlertContent& content, bool has_parent) {
      alerts.push_back({content.message, content.detail, has_parent});
      return 0;
    });
  }
  void TearDown() override {
    ComposerHarness::close_all(*composers);
    actions.done();
    composers.reset();
    harness.tear_down();
    nova::ui::set_alert_responder(nullptr);
    VLMAttachmentFetcher::install(nullptr);
    VLMComposerLauncher::install(nullptr);
    DraftNetTest::TearDown();
  }

  // Delivers a message to Alice with the files attached and stores it as the mail sync does:
  // the attachments known, none downloaded. Its Gmail id.
  std::string deliver_with(const std::vector<File>& attached) {
    std::string raw =
        "From: Carol <carol@example.com>\r\nTo: alice@example.org\r\nSubject: Figures\r\n"
        "Message-ID: <figures@example.com>\r\nDate: Mon, 04 Mar 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
        "--outer\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nThe figures are attached.\r\n";
    for (const File& file : attached) {
      raw += "--outer\r\nContent-Type: text/plain; name=\"" + file.name +
             "\"\r\nContent-Disposition: attachment; filename=\"" + file.name +
             "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + mime_base64(file.bytes) + "\r\n";
    }
    raw += "--outer--\r\n";
    const nlohmann::json answer = client().control("POST", "/_fake/accounts/" + alice_mail + "/messages",
                                                   {{"raw", raw}, {"labelIds", {"INBOX"}}});
    fetch_mailbox();
    const std::string id = answer.at("id").get<std::string>();
    EXPECT_EQ(undownloaded(id).size(), attached.size());
    return id;
  }
  VLMMessage message(Transaction& t, const std::string& gmail_id) {
    return VLMMessage::fetch_one(t, VLMMessage::request().where(nova::data::Key("gmailMessageId") == gmail_id));
  }
  // The Gmail attachment ids of the message's attachments not downloaded, by name.
  std::map<std::string, std::string> undownloaded(const std::string& gmail_id) {
    return stack().perform_read([&](Transaction& t) {
      std::map<std::string, std::string> ids;
      for (const VLMAttachment& a : message(t, gmail_id).attachments())
        if (a.downloaded() == 0) ids[a.name().value_or("")] = a.gmailAttachmentId().value_or("");
      return ids;
    });
  }
  // The Forward command on the message, as the menu sends it.
  void forward(const std::string& gmail_id) {
    VLMActionCommand command;
    command.action_type = vlm_action_type::forward;
    command.compose_message =
        stack().perform_read([&](Transaction& t) { return VLMShadowRef<VLMMessage>(message(t, gmail_id)); });
    manager->run_action(std::move(command));
  }
  // The attachment downloads google-fake has seen begin, and those it has answered.
  int downloads_begun() { return downloads(false); }
  int downloads_answered() { return downloads(true); }
  int downloads(bool answered) {
    int count = 0;
    for (const auto& request : requests())
      count += request.value("path", "").find("/attachments/") != std::string::npos &&
               (!answered || request.value("status", 0) != 0);
    return count;
  }
  // Once google-fake has answered every download begun, lets the test clock run (the fetching
  // window's delays) until the forward's composer has opened.
  ComposerHarness::Composer composer_after_downloads(int expected) {
    if (!wait_until([&] { return downloads_answered() == expected; })) {
      ADD_FAILURE() << downloads_answered() << " of " << expected << " downloads answered";
      return nullptr;
    }
    ComposerHarness::Composer found;
    wait_until([&] {
      for (const auto& composer : composers->composer_view_controllers())
        if (composer->composer_message() && composer->window() && composer->window()->get_mapped()) found = composer;
      if (!found && clock->pending_count() > 0) clock->advance(clock->next_deadline() - clock->now());
      return found != nullptr;
    });
    nova::drain_main_queue();
    return found;
  }
  // The composer's attachments: name and the bytes of its file.
  static std::vector<File> attached(const ComposerHarness::Composer& composer) {
    std::vector<File> found;
    for (const VLMComposerAttachment& a : composer->composer_message()->attachments()) {
      std::ifstream in(a.local_url, std::ios::binary);
      found.push_back({a.name, std::string(std::istreambuf_iterator<char>(in), {})});
    }
    return found;
  }
  static std::vector<std::string> names(const std::vector<File>& files) {
    std::vector<std::string> out;
    for (const File& f : files) out.push_back(f.name);
    return out;
  }

  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use_clock{clock};
  std::shared_ptr<nova::ScriptedNetworkMonitor> network = std::make_shared<nova::ScriptedNetworkMonitor>(true);
  std::shared_ptr<VLMComposerMacManager> composers = std::make_shared<VLMComposerMacManager>();
  std::shared_ptr<VLMAppDelegate> delegate = std::make_shared<VLMAppDelegate>();
  ComposerHarness harness;
  CountedComposerActions<std::unique_ptr<VLMActionManager>> actions{manager};
  std::vector<RecordedAlert> alerts;
};

TEST_F(ComposeFetchNetTest, AForwardWaitsForItsDownloadThroughAResignActive) {
  const std::string id = deliver_with({{"notes.txt", "Figures for Friday.\n"}});
  // google-fake holds the answer; the application resigns as soon as the download has begun.
  client().control("POST", "/_fake/faults",
                   {{"path", gmail + "/messages/*/attachments/*"}, {"action", "delay"}, {"delay_ms", 1500}, {"count", 1}});
  forward(id);
  ASSERT_TRUE(wait_until([&] { return downloads_begun() == 1; }));
  delegate->did_resign_active();

  const auto composer = composer_after_downloads(1);
  ASSERT_TRUE(composer);
  const std::vector<File> files = attached(composer);
  ASSERT_EQ(names(files), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(files[0].bytes, "Figures for Friday.\n");
  EXPECT_TRUE(undownloaded(id).empty());
  EXPECT_TRUE(alerts.empty());
}

TEST_F(ComposeFetchNetTest, AnAttachmentThatCouldNotBeDownloadedIsNamedOverTheComposer) {
  const std::string id = deliver_with({{"notes.txt", "Figures for Friday.\n"}, {"plan.txt", "Step one.\n"}});
  const std::string plan = undownloaded(id).at("plan.txt");
  client().control("POST", "/_fake/faults",
                   {{"path", gmail + "/messages/" + id + "/attachments/" + plan}, {"status", 404}, {"count", -1}});
  forward(id);

  const auto composer = composer_after_downloads(2);
  ASSERT_TRUE(composer);
  const std::vector<File> files = attached(composer);
  ASSERT_EQ(names(files), std::vector<std::string>{"notes.txt"}) << "the downloaded one is carried";
  EXPECT_EQ(files[0].bytes, "Figures for Friday.\n");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(alerts[0].has_parent) << "a sheet over the composer";
  EXPECT_NE(alerts[0].detail.find("plan.txt"), std::string::npos) << alerts[0].detail;
  EXPECT_EQ(alerts[0].detail.find("notes.txt"), std::string::npos) << alerts[0].detail;
}

}  // namespace

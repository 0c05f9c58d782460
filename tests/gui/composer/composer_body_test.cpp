// What Alice's composer, with the web editor, gives Gmail as the message's body, against
// google-fake on the test clock: the bytes of the drafts uploaded and of the message sent, read
// back with GMime, hold what was typed and the signature block, and nothing of the editor's page;
// a draft opened again (from the store, or copied from Gmail, whatever its body was) shows one
// editor page; saving a draft again and again leaves its signature block as it was.
#include "WebEditorComposerRig.h"

#include "Actions/Operations/VLMActionSendDraftOperation.h"
#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Editor/VLMComposerEditorViewController.h"
#include "Composer/Manager/VLMComposerMacManager.h"
#include "Composer/Window/VLMComposerWindow.h"
#include "Core/Config/VLMConfig.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlSerializer.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "Platform/UI/Alert.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "guisupport/GuiTest.h"
#include "support/MimeParts.h"
#include "support/TestFolders.h"
#include "support/TextCount.h"

#include <atomic>
#include <filesystem>

namespace {

using namespace nova::test;
namespace fs = std::filesystem;

// Texts of the editor's page that a message body never carries.
const std::vector<std::string> page_markup = {"contenteditable", "vlm_editor", "vlm_page",  "nova-render:",
                                              "../Assets",       "Content-Security-Policy", "<title", "<link"};

// The page of the template with the body in it, as earlier versions of the composer stored it
// as a draft's body (the whole page, parsed and written out again).
std::string earlier_saved_page(const std::string& body) {
  std::string page = VLMHtmlManager::shared().load_template(html_template_type::ComposerMac, true);
  const std::string marker = "#####CONTENT#####";
  page.replace(page.find(marker), marker.size(), body);
  return nova::html::Document::parse(page).serialize();
}

class ComposerBodyTest : public WebEditorComposerRig {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WebEditorComposerRig::SetUp());
    stack().perform_sync([&](Transaction& t) {
      VLMAccount alice = account->account.in(t);
      VLMSignature signature = VLMSignature::create(t);
      signature.set_account(alice);
      signature.set_signDefault(1);
      signature.set_signHtml(std::string("<div>Alice signs</div>"));
    });
    client().control("DELETE", "/_fake/requests");

    open_web_editor_composers();
    hold_token = nova::NotificationCenter::default_center().add_observer(
        vlm_send_notification::start_delay, nullptr, [this](const nova::Notification&) { holding = true; });
  }

  void TearDown() override {
    hold_token = {};
    WebEditorComposerRig::TearDown();
  }

  // A composer from Alice's Inbox: a new message, or the stored message (a local draft or a
  // draft copied from Gmail) opened for editing; its page ready and read.
  std::shared_ptr<VLMComposerViewController> launch(ObjectId editing = {}) {
    const auto found = launch_window(inbox_info(editing ? composer_type::editor : composer_type::new_message, "", editing));
    if (!found) return nullptr;
    return page_read(found) ? found : nullptr;
  }

  void tick() {
    clock->advance(VLMComposerViewController::auto_save_interval);
    nova::drain_main_queue();
  }

  // The HTML part of RFC 822 bytes, read by GMime; empty without one.
  static std::string html_part(const std::string& raw) {
    const std::vector<std::string> parts = parts_of_type(raw, "text/html");
    EXPECT_EQ(parts.size(), 1u) << raw;
    return parts.empty() ? std::string() : parts.front();
  }
  // The bytes of the fake's draft with the local draft's Message-ID, as it received them.
  std::string fake_draft_raw(ObjectId draft) {
    const nlohmann::json found = fake_drafts(draft);
    EXPECT_EQ(found.size(), 1u) << found.dump();
    if (found.empty()) return {};
    const nlohmann::json got = ok(gmail + "/drafts/" + found[0].at("id").get<std::string>() + "?format=raw");
    return base64url_decode(got.at("message").at("raw").get<std::string>()).value_or("");
  }
  // The bytes of the sent message with that subject.
  std::string sent_raw(const std::string& subject) {
    const nlohmann::json found = ok(gmail + "/messages?q=" + url_encode("in:sent subject:\"" + subject + "\""));
    const nlohmann::json list = found.value("messages", nlohmann::json::array());
    EXPECT_EQ(list.size(), 1u) << found.dump();
    if (list.empty()) return {};
    const nlohmann::json got = ok(gmail + "/messages/" + list[0].at("id").get<std::string>() + "?format=raw");
    return base64url_decode(got.at("raw").get<std::string>()).value_or("");
  }

  // The body holds the words and Alice's signature block once, and nothing of the page.
  static void expect_message_body(const std::string& html, const std::vector<std::string>& words) {
    for (const std::string& w : words) EXPECT_NE(html.find(w), std::string::npos) << w << " in " << html;
    EXPECT_EQ(count_of(html, "gmail_signature"), 1u) << html;
    EXPECT_NE(html.find("Alice signs"), std::string::npos) << html;
    for (const std::string& markup : page_markup) EXPECT_EQ(html.find(markup), std::string::npos) << markup << " in " << html;
  }

  // What the page shows: its editors, what lies inside the editor that belongs to a page, and the
  // editor's text.
  struct Shown {
    int editors = -1, editable = -1, page_parts = -1;
    std::string first, text;
  };
  Shown shown(const std::shared_ptr<VLMComposerViewController>& composer) {
    const nlohmann::json value = nlohmann::json::parse(
        page_json(composer,
                "(() => { const all = document.querySelectorAll('.vlm_editor, #vlm_editor'); const e = all[0];"
                " return JSON.stringify({editors: all.length, editable: document.querySelectorAll('[contenteditable]').length,"
                " page_parts: e ? e.querySelectorAll('html, head, body, meta, title, link, style, script').length : -1,"
                " first: e && e.firstElementChild ? e.firstElementChild.tagName : '', text: e ? e.textContent : ''}); })()"),
        nullptr, false);
    const nlohmann::json fields = value.is_string() ? nlohmann::json::parse(value.get<std::string>(), nullptr, false)
                                                    : nlohmann::json();
    Shown s;
    if (!fields.is_object()) {
      ADD_FAILURE() << value.dump();
      return s;
    }
    s.editors = fields.value("editors", -1);
    s.editable = fields.value("editable", -1);
    s.page_parts = fields.value("page_parts", -1);
    s.first = fields.value("first", "");
    s.text = fields.value("text", "");
    return s;
  }
  // The page the composer wrote into its folder.
  static std::string written_page(const std::shared_ptr<VLMComposerViewController>& composer) {
    return read_file(*composer->composer_message()->composer_folder() / "composer_render.html");
  }

  // The signature block of a body with the elements above it, as text.
  struct Block {
    std::string html, above;
    std::size_t count = 0;
  };
  static Block signature_block(const std::string& html) {
    nova::html::Document document = nova::html::Document::parse(html);
    const std::vector<nova::html::Node*> found = document.select(".gmail_signature");
    Block block;
    block.count = found.size();
    if (found.empty()) return block;
    block.html = nova::html::outer_html(*found.front());
    for (const nova::html::Node* up = found.front()->parent(); up && up->is_element(); up = up->parent()) {
      std::string tag = "<" + up->name();
      for (const auto& attribute : up->attributes()) tag += " " + attribute.name + "=\"" + attribute.value + "\"";
      block.above = tag + ">" + block.above;
    }
    return block;
  }

  std::atomic<bool> holding{false};
  nova::ObserverToken hold_token;
};

TEST_F(ComposerBodyTest, TheUploadedDraftAndTheSentMessageCarryTheWordsAndTheSignatureButNotThePage) {
  auto composer = launch();
  ASSERT_TRUE(composer);
  const ObjectId draft = composer->draft_monitor->object();
  const auto& message = composer->composer_message();
  message->set_recipients_of_type(recipient_type::to, {VLMComposerAddress("bob@example.com", "Bob")});
  message->set_subject("Friday lunch");
  type_into_page(composer, "Shall we meet at noon?");
  tick();
  ASSERT_TRUE(actions.done());
  const std::string uploaded = fake_draft_raw(draft);

  type_into_page(composer, "Bring the plans.");
  composer->composer_send(0);
  // The send holds for its delay on the clock once the window has gone.
  ASSERT_TRUE(wait_until([&] { return holding.load() && clock->pending_count() == 1; }));
  clock->advance(std::chrono::seconds(VLMActionSendDraftOperation::delay_seconds));
  ASSERT_TRUE(actions.done());
  const std::string sent = sent_raw("Friday lunch");

  struct Case {
    const char* name;
    const std::string& raw;
    std::vector<std::string> words;
  };
  for (const Case& c : {Case{"drafts.create", uploaded, {"Shall we meet at noon?"}},
                        Case{"drafts.send", sent, {"Shall we meet at noon?", "Bring the plans."}}}) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.raw.empty());
    expect_message_body(html_part(c.raw), c.words);
  }
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(ComposerBodyTest, ADraftOpenedAgainShowsItsTextInOneEditorPageWhateverItsBodyWas) {
  const std::string words = "Words kept from before";
  const std::string whole_document =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Old title</title><style>p { color: red; }</style>"
      "<link rel=\"stylesheet\" href=\"x.css\"></head><body><p>" + words + "</p></body></html>";
  // A draft of Gmail's, with its body as HTML, copied into the store by a sync.
  const auto gmail_draft = [&](const std::string& html) {
    static int serial = 0;
    const std::string n = std::to_string(++serial);
    const std::string raw = "From: Alice <" + alice_mail + ">\r\nTo: bob@example.com\r\nSubject: Gmail draft " + n +
                            "\r\nMessage-ID: <gmail-draft-" + n + "@example.org>\r\nDate: Mon, 04 Mar 2024 10:00:00 +0000\r\n"
                            "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + html + "\r\n";
    const nlohmann::json answer =
        client().control("POST", "/_fake/accounts/" + alice_mail + "/messages", {{"raw", raw}, {"labelIds", {"DRAFT"}}});
    fetch_mailbox();
    const std::string id = answer.at("id").get<std::string>();
    return stack().perform_read([&](Transaction& t) {
      for (const VLMMessage& m : VLMMessage::fetch(t, VLMMessage::request()))
        if (m.gmailMessageId().value_or("") == id) return m.object_id();
      return ObjectId();
    });
  };
  const auto local_draft = [&](const std::string& html) {
    return make_draft(composer_type::new_message, "", [&](Transaction&, VLMLocalMessage& d) { d.set_html(html); });
  };

  struct Case {
    const char* name;
    std::function<ObjectId()> make;
  };
  const std::string earlier_page = earlier_saved_page("<p>" + words + "</p><div class=\"gmail_signature\">Alice signs</div>");
  for (const Case& c : {Case{"a local draft holding a whole editor page", [&] { return local_draft(earlier_page); }},
                        Case{"a Gmail draft holding a whole editor page", [&] { return gmail_draft(earlier_page); }},
                        Case{"a Gmail draft holding a whole document", [&] { return gmail_draft(whole_document); }}}) {
    SCOPED_TRACE(c.name);
    const ObjectId stored = c.make();
    ASSERT_TRUE(stored);
    auto composer = launch(stored);
    ASSERT_TRUE(composer);
    const Shown s = shown(composer);
    EXPECT_EQ(s.editors, 1);
    EXPECT_EQ(s.editable, 1);
    EXPECT_EQ(s.page_parts, 0);
    EXPECT_EQ(s.first, "P") << "the text stands in the editor itself, not in a page's wrapper";
    EXPECT_NE(s.text.find(words), std::string::npos) << s.text;
    EXPECT_EQ(s.text.find("Old title"), std::string::npos) << s.text;
    EXPECT_EQ(s.text.find("Composer"), std::string::npos) << s.text;
    // The page on disk is the whole template, its policy in its head, one editor in its body.
    const std::string page = written_page(composer);
    EXPECT_EQ(count_of(page, "Content-Security-Policy"), 1u) << page;
    EXPECT_EQ(count_of(page, "contenteditable"), 1u) << page;
    EXPECT_EQ(count_of(page, "<title"), 1u) << page;
    const std::string& html = composer->composer_message()->html();
    for (const std::string& markup : page_markup) EXPECT_EQ(html.find(markup), std::string::npos) << markup << " in " << html;
    ASSERT_TRUE(ComposerHarness::close_all(*composers));
  }
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// A reply to mail nested 100,000 elements deep (which would hold the parser for minutes, once
// for the quote and again at each save) opens with the mail's text quoted, as the viewer shows
// such mail, and the draft uploaded carries that text.
TEST_F(ComposerBodyTest, AReplyToMailNestedTooDeepQuotesItsText) {
  std::string deep;
  for (int i = 0; i < 100'000; ++i) deep += "<div>";
  deep += "<p>Dear Alice,</p><p>the plans for Friday</p>";
  for (int i = 0; i < 100'000; ++i) deep += "</div>";
  const std::string answered_id = message_id("rfc822msgid:lunch-3@example.com");
  fetch_mailbox();
  VLMComposerInfo info;
  stack().perform_sync([&](Transaction& t) {
    for (VLMMessage m : VLMMessage::fetch(t, VLMMessage::request()))
      if (m.gmailMessageId().value_or("") == answered_id) {
        m.set_html(deep);
        info.reply_message = VLMShadowRef<VLMMessage>(m);
      }
    info.selected_folder = VLMShadowRef<VLMFolder>(folder(t, "INBOX"));
  });
  ASSERT_TRUE(info.reply_message) << "no stored message to answer";
  info.type = composer_type::reply;
  composers->launch_composer(info);
  const auto composer = ComposerHarness::wait_for_new(*composers, seen);
  ASSERT_TRUE(composer && page_read(composer));
  const std::string text = shown(composer).text;
  EXPECT_NE(text.find("Dear Alice,"), std::string::npos) << text;
  EXPECT_NE(text.find("the plans for Friday"), std::string::npos) << text;

  const ObjectId draft = composer->draft_monitor->object();
  type_into_page(composer, "Fine by me.");
  tick();
  ASSERT_TRUE(actions.done());
  const std::string html = html_part(fake_draft_raw(draft));
  EXPECT_NE(html.find("Dear Alice,<br>the plans for Friday"), std::string::npos) << html.substr(0, 2000);
  EXPECT_NE(html.find("Fine by me."), std::string::npos);
  EXPECT_LT(count_of(html, "<div"), 20u);
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(ComposerBodyTest, TenSavesOfADraftOpenedAgainEachTimeLeaveOneSignatureBlockAsTheFirst) {
  auto composer = launch();
  ASSERT_TRUE(composer);
  const ObjectId draft = composer->draft_monitor->object();
  composer->composer_message()->set_recipients_of_type(recipient_type::to, {VLMComposerAddress("bob@example.com", "Bob")});
  std::optional<Block> first;
  for (int save = 1; save <= 10; ++save) {
    SCOPED_TRACE(save);
    if (save > 1) {
      composer = launch(draft);
      ASSERT_TRUE(composer);
    }
    type_into_page(composer, "Line " + std::to_string(save));
    tick();
    ASSERT_TRUE(actions.done());
    const Block block = signature_block(html_part(fake_draft_raw(draft)));
    ASSERT_EQ(block.count, 1u);
    EXPECT_NE(block.html.find("Alice signs"), std::string::npos) << block.html;
    if (!first) first = block;
    EXPECT_EQ(block.html, first->html);
    EXPECT_EQ(block.above, first->above);
    ASSERT_TRUE(ComposerHarness::close_all(*composers));
  }
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

}  // namespace

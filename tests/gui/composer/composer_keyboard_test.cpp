// Alice's composers, with the web editor, driven from the keyboard through the X server, against
// google-fake on the test clock: where the caret waits when a composer opens (typed keys land
// there), the Tab order through the header and into the body and back, Ctrl+Return sending from
// a field and from the body with the Send button's checks, the link sheet's title and label, and
// the keys of the application's menus in a composer window.
#include "WebEditorComposerRig.h"

#include "Actions/Operations/VLMActionSendDraftOperation.h"
#include "App/Delegate/VLMAppDelegate.h"
#include "Shell/Menus/VLMAppMenu.h"
#include "Composer/Attachments/VLMComposerAttachmentViewController.h"
#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Editor/VLMComposerEditorViewController.h"
#include "Composer/Manager/VLMComposerMacManager.h"
#include "Composer/Recipients/VLMComposerRecipientsViewController.h"
#include "Composer/Recipients/VLMComposerSubjectViewController.h"
#include "Composer/Recipients/VLMComposerTokenViewController.h"
#include "Composer/Recipients/VLMRecipientTokenField.h"
#include "Composer/Recipients/VLMSubjectField.h"
#include "Composer/Toolbar/VLMComposerEditorToolbarButtonProtocol.h"
#include "Composer/Toolbar/VLMComposerEditorToolbarLinkViewController.h"
#include "Composer/Toolbar/VLMComposerEditorToolbarViewController.h"
#include "Composer/Window/VLMComposerWindow.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"

#include <gtkmm/application.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/text.h>
#include <gtkmm/window.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace nova::test;
namespace fs = std::filesystem;
using Pane = VLMComposerRecipientsViewController;

// Counts the focus on the widget itself or on anything inside it, because GTK focuses the inner
// Gtk::Text of an entry and not the entry around it. A window with no focus widget gives false.
bool focus_within(Gtk::Window& window, Gtk::Widget& widget) {
  Gtk::Widget* focus = window.get_focus();
  return focus && (focus == &widget || focus->is_ancestor(widget));
}

// The first label under `widget` that names `field`; null for none.
Gtk::Label* label_for(Gtk::Widget& widget, Gtk::Widget& field) {
  // The mnemonic widget is the link that ties a label to its field. It is compared by address, so
  // a label tied to a child of `field` does not match.
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_mnemonic_widget() == &field) return label;
  // Depth first in sibling order, so a nested label ahead of a later sibling wins. The recursion
  // ends at widgets without children.
  for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
    if (Gtk::Label* found = label_for(*child, field)) return found;
  }
  return nullptr;
}

// Tests type with real X key events and then poll for the effect, since a key is handled only when
// the main loop runs. `holding` and the test clock let a test stop at the send delay and pass it
// without real waiting.
class ComposerKeyboardTest : public WebEditorComposerRig {
 protected:
  void SetUp() override {
    // A fatal failure inside the base SetUp returns only from that function. The wrapper makes
    // this one stop too, before it uses a rig that is not set up.
    ASSERT_NO_FATAL_FAILURE(WebEditorComposerRig::SetUp());
    open_web_editor_composers();
    // The expanded state lives in the standard defaults, outside the fixture. A value left by
    // another test would put Cc, Bcc and Reply To into the Tab order, so the key is removed here
    // and again in TearDown.
    nova::UserDefaults::standard().remove(Pane::composer_expanded_key);
    // The callback captures `this`, so the token must not outlive the fixture's use of it;
    // TearDown clears it first.
    hold_token = nova::NotificationCenter::default_center().add_observer(
        vlm_send_notification::start_delay, nullptr, [this](const nova::Notification&) { holding = true; });
  }

  void TearDown() override {
    // Dropped before the composers close, so that a send notification during the closing no longer
    // reaches this fixture.
    hold_token = {};
    close_composers();
    nova::UserDefaults::standard().remove(Pane::composer_expanded_key);
    WebEditorComposerRig::TearDown();
  }

  // A composer from Alice's Inbox (answering or forwarding a message delivered for it), its page
  // ready and read, its window holding the keyboard.
  std::shared_ptr<VLMComposerViewController> open(composer_type type) {
    // Stays empty for a new message, which is also what lets the check on the stored message pass
    // for that type.
    std::string answered;
    if (type != composer_type::new_message) {
      // Each call delivers a message of its own, and the mailbox is fetched before inbox_info
      // looks for the stored copy to answer.
      answered = deliver("Carol <carol@example.com>", {"INBOX"}).first;
      fetch_mailbox();
    }
    const VLMComposerInfo info = inbox_info(type, answered);
    // A non-fatal check, because gtest's ASSERT macros need a function returning void. A step that
    // fails below gives null, which callers must test before using the composer.
    EXPECT_TRUE(answered.empty() || info.reply_message) << "no stored message to answer";
    const auto found = launch_window(info);
    if (!found || !page_read(found)) return nullptr;
    // The X server gives the keys to the window that holds its input focus. Returning before the
    // window is active could let the first typed letters land elsewhere.
    if (!focus_window(*found->window()) || !wait_until([&] { return found->window()->is_active(); })) return nullptr;
    return found;
  }

  static Pane& pane(const std::shared_ptr<VLMComposerViewController>& composer) {
    // The cast is to a reference, so a controller of another type throws std::bad_cast instead of
    // giving a null to check.
    return dynamic_cast<Pane&>(*composer->recipient_view_controller());
  }
  static Gtk::Widget& web_widget(const std::shared_ptr<VLMComposerViewController>& composer) {
    return web_editor(composer).composer_wk_web_view()->widget();
  }

  // Where the keyboard's focus is in the composer, by the names of its stops.
  static std::string focused(const std::shared_ptr<VLMComposerViewController>& composer) {
    // The stops are tested in turn and the first match names the focus, so a wider widget has to
    // come after the ones it may enclose.
    Gtk::Window& window = *composer->window();
    Pane& rows = pane(composer);
    if (focus_within(window, composer->account_pop_up_controller()->view())) return "From";
    if (focus_within(window, rows.to_recipients()->view())) return "To";
    if (focus_within(window, rows.cc_recipients()->view())) return "Cc";
    if (focus_within(window, rows.bcc_recipients()->view())) return "Bcc";
    if (focus_within(window, rows.replyto_recipients()->view())) return "Reply To";
    if (focus_within(window, rows.subject_recipients()->view())) return "Subject";
    // Asked before the editor's own widget, so that focus in the web view is called "body" even
    // where the editor's widget encloses it. What remains in the editor after this is "toolbar".
    if (focus_within(window, web_widget(composer))) return "body";
    if (focus_within(window, *composer->editor_widget())) return "toolbar";
    // Tells a focus on some unnamed widget from no focus at all, which makes the failure messages
    // of the tests more useful.
    return window.get_focus() ? "elsewhere" : "nowhere";
  }
  static bool focus_reaches(const std::shared_ptr<VLMComposerViewController>& composer, const std::string& stop) {
    // Polls, because the focus moves some time after the key was sent; a single reading could
    // still see the previous stop.
    return wait_until([&] { return focused(composer) == stop; });
  }

  // The text of the editor, and of the editor above its quote.
  static std::string body_text(const std::shared_ptr<VLMComposerViewController>& composer) {
    // textContent leaves the markup out, so the typed words are found however the editor wraps
    // them, as long as they stay together.
    return page_text(composer, "document.getElementById('vlm_editor').textContent");
  }
  static std::string above_quote(const std::shared_ptr<VLMComposerViewController>& composer) {
    // The range runs from the start of the editor to just before the first blockquote, and its
    // string is the text in between. Without a blockquote the words 'no quote' come back, which no
    // test here takes for typed text.
    return page_text(composer,
                     "(() => { const e = document.getElementById('vlm_editor'); const q = e.querySelector('blockquote');"
                     " if (!q) return 'no quote'; const r = document.createRange(); r.setStart(e, 0);"
                     " r.setEndBefore(q); return r.toString(); })()");
  }
  static bool page_shows(const std::shared_ptr<VLMComposerViewController>& composer, const std::string& words) {
    // A substring is enough, so a signature or a quote around the words does not matter. The words
    // must not be in the page already, or the wait would end at once.
    return wait_until([&] { return body_text(composer).find(words) != std::string::npos; });
  }

  // The delay is in milliseconds between keystrokes. True means that xdotool did its work, not
  // that the text has arrived; callers wait for the text itself.
  static bool type(const std::string& text) { return xdotool({"type", "--delay", "30", text}); }

  // The send held for its delay once the window has gone, then let through.
  bool send_went_out() {
    // Both conditions are needed: the notification says that the delay began, and the one pending
    // entry is the timer on the test clock. Advancing before that timer exists would leave it
    // waiting for good.
    if (!wait_until([&] { return holding.load() && clock->pending_count() == 1; })) return false;
    // Moves the test clock by exactly the send delay, so the held send becomes due without any
    // real time passing.
    clock->advance(std::chrono::seconds(VLMActionSendDraftOperation::delay_seconds));
    return actions.done();
  }
  // The bytes of the sent message with that subject; empty without exactly one.
  std::string sent_raw(const std::string& subject) {
    // Quotes around the subject make the search take it as a phrase, and in:sent leaves drafts
    // out, so a message still waiting as a draft is not counted.
    const nlohmann::json found = ok(gmail + "/messages?q=" + url_encode("in:sent subject:\"" + subject + "\""));
    const nlohmann::json list = found.value("messages", nlohmann::json::array());
    // Two matches give the empty result just as none does, so a message sent twice also fails a
    // test that expects one.
    if (list.size() != 1) return {};
    // The list holds only ids. The raw format returns the whole message as base64url text, which
    // is decoded below; text that does not decode gives an empty string as well.
    const nlohmann::json got = ok(gmail + "/messages/" + list[0].at("id").get<std::string>() + "?format=raw");
    return base64url_decode(got.at("raw").get<std::string>()).value_or("");
  }
  bool requested(const std::string& api_method) {
    // Searches all the requests the rig has on record. One without an api_method reads as empty
    // and so matches no real method name.
    for (const auto& request : requests())
      if (request.value("api_method", "") == api_method) return true;
    return false;
  }

  // Set by the observer and read by send_went_out. Nothing lowers it after a send, so a test that
  // sends more than once must reset it before each.
  std::atomic<bool> holding{false};
  nova::ObserverToken hold_token;
};

TEST_F(ComposerKeyboardTest, AnAnswerOrAForwardOpensWithTheCaretInTheBodyAboveTheQuoteANewMessageInTo) {
  struct Case {
    composer_type type;
    const char* stop;
  };
  for (const Case& c : {Case{composer_type::reply, "body"}, Case{composer_type::reply_all, "body"},
                        Case{composer_type::forward, "body"}, Case{composer_type::new_message, "To"}}) {
    SCOPED_TRACE(c.stop + std::string(" for type ") + std::to_string(static_cast<int>(c.type)));
    auto composer = open(c.type);
    ASSERT_TRUE(composer);
    // The focus is awaited before typing, since where the first key lands is the very thing under
    // test.
    ASSERT_TRUE(focus_reaches(composer, c.stop)) << "the focus is " << focused(composer);
    ASSERT_TRUE(type("First words"));
    if (std::string(c.stop) == "body") {
      ASSERT_TRUE(page_shows(composer, "First words")) << body_text(composer);
      // rfind with position 0 asks whether the text begins with the words. Words typed below the
      // quote, or after other text above it, fail here, and so does a page without a quote.
      EXPECT_EQ(above_quote(composer).rfind("First words", 0), 0u) << above_quote(composer);
    } else {
      // No Tab or Return has ended the editing, so the words are still plain text in the field and
      // not yet a recipient.
      Gtk::Text& to = pane(composer).to_recipients()->field_token().text();
      EXPECT_TRUE(wait_until([&] { return std::string(to.get_text()).find("First words") != std::string::npos; }))
          << to.get_text();
    }
    // Each case closes its composer, so that the next one starts with a window and a focus of its
    // own.
    ASSERT_TRUE(ComposerHarness::close_all(*composers));
  }
  // The streamed part runs only when the check fails, so front() is never called on an empty list.
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(ComposerKeyboardTest, TabWalksFromToSubjectAndBodyAndShiftTabWalksBackToFrom) {
  struct Case {
    bool expanded;
    std::vector<std::string> stops;  // from To onwards
  };
  for (const Case& c : {Case{false, {"To", "Subject", "body"}},
                        Case{true, {"To", "Cc", "Bcc", "Reply To", "Subject", "body"}}}) {
    SCOPED_TRACE(c.expanded ? "cc, bcc and reply-to shown" : "cc, bcc and reply-to hidden");
    // Written before the composer opens, since the rows shown at opening decide the Tab order that
    // the case walks.
    nova::UserDefaults::standard().set_integer(Pane::composer_expanded_key, c.expanded ? 1 : 0);
    auto composer = open(composer_type::new_message);
    ASSERT_TRUE(composer);
    ASSERT_TRUE(focus_reaches(composer, "To"));
    // Starts at 1 because opening already put the focus on To: three stops take two Tabs, six
    // stops take five. Waiting after each Tab shows which step went wrong.
    for (std::size_t i = 1; i < c.stops.size(); ++i) {
      ASSERT_TRUE(press_key("Tab"));
      ASSERT_TRUE(focus_reaches(composer, c.stops[i])) << "after " << c.stops[i - 1] << " the focus is " << focused(composer);
    }
    // The keys typed after the last Tab are the body's, not a toolbar control's.
    ASSERT_TRUE(type("Tabbed in"));
    ASSERT_TRUE(page_shows(composer, "Tabbed in")) << body_text(composer);
    // A focused toolbar button would be pressed by the space in "Tabbed in". An open link sheet
    // would show that the keys went to the toolbar.
    EXPECT_FALSE(dynamic_cast<VLMComposerEditorViewController&>(*composer->editor_view_controller())
                     .editor_toolbar()
                     ->link_sheet());
    // The same stops in reverse. The index ends at 1 because each step looks at i - 1, and an
    // unsigned index cannot go below zero.
    for (std::size_t i = c.stops.size() - 1; i > 0; --i) {
      ASSERT_TRUE(press_key("shift+Tab"));
      ASSERT_TRUE(focus_reaches(composer, c.stops[i - 1])) << "before " << c.stops[i] << " the focus is " << focused(composer);
    }
    // From lies before To and is not in the list of stops, since no composer here opens on it. One
    // more step back reaches it, and a Tab returns to To.
    ASSERT_TRUE(press_key("shift+Tab"));
    ASSERT_TRUE(focus_reaches(composer, "From")) << focused(composer);
    ASSERT_TRUE(press_key("Tab"));
    ASSERT_TRUE(focus_reaches(composer, "To")) << focused(composer);
    ASSERT_TRUE(ComposerHarness::close_all(*composers));
  }
}

TEST_F(ComposerKeyboardTest, CtrlReturnSendsWhatWasTypedFromTheBodyAndFromAField) {
  struct Case {
    const char* from;
    int back;        // Shift+Tabs from the body
    const char* to;  // each case its own, so that no earlier one is suggested (Tab would take it)
  };
  // The counts rest on the collapsed header: from the body one Shift+Tab reaches Subject and two
  // reach To. With Cc, Bcc and Reply To shown, two would end on Reply To.
  for (const Case& c : {Case{"body", 0, "bob@example.com"}, Case{"Subject", 1, "dora@example.com"},
                        Case{"To", 2, "erin@example.com"}}) {
    SCOPED_TRACE(c.from);
    // The previous case left it true, and send_went_out would then no longer wait for this case's
    // own notification.
    holding = false;
    auto composer = open(composer_type::new_message);
    ASSERT_TRUE(composer);
    const std::string subject = std::string("Sent from ") + c.from;
    ASSERT_TRUE(focus_reaches(composer, "To"));
    ASSERT_TRUE(type(c.to));
    ASSERT_TRUE(press_key("Tab"));
    ASSERT_TRUE(focus_reaches(composer, "Subject"));
    // Leaving the field turns the typed address into a recipient. The model must hold it before
    // Ctrl+Return, or the send would stop for want of a recipient.
    ASSERT_TRUE(wait_until([&] { return composer->composer_message()->recipients_of_type(recipient_type::to).size() == 1; }));
    ASSERT_TRUE(type(subject));
    ASSERT_TRUE(press_key("Tab"));
    ASSERT_TRUE(focus_reaches(composer, "body"));
    ASSERT_TRUE(type("See you at noon"));
    ASSERT_TRUE(page_shows(composer, "See you at noon"));
    // The steps back are sent without a wait between them; the check of the focus after the loop
    // covers them together.
    for (int i = 0; i < c.back; ++i) ASSERT_TRUE(press_key("shift+Tab"));
    ASSERT_TRUE(focus_reaches(composer, c.from));
    ASSERT_TRUE(press_key("ctrl+Return"));
    ASSERT_TRUE(send_went_out());
    // A subject for each case keeps the search from finding the message that an earlier case sent.
    const std::string raw = sent_raw(subject);
    ASSERT_FALSE(raw.empty()) << "nothing sent with the subject " << subject;
    EXPECT_NE(raw.find(c.to), std::string::npos) << raw;
    EXPECT_NE(raw.find("See you at noon"), std::string::npos) << raw;
    ASSERT_TRUE(ComposerHarness::close_all(*composers));
  }
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(ComposerKeyboardTest, CtrlReturnWithoutARecipientIsStoppedByTheSendChecksAndCtrlShiftReturnIsNotASend) {
  auto composer = open(composer_type::new_message);
  ASSERT_TRUE(composer);
  // To is left empty on purpose, so that the missing recipient is the one thing the send has to
  // complain about.
  ASSERT_TRUE(press_key("Tab"));
  ASSERT_TRUE(focus_reaches(composer, "Subject"));
  ASSERT_TRUE(type("Nobody"));
  ASSERT_TRUE(press_key("Tab"));
  ASSERT_TRUE(focus_reaches(composer, "body"));
  ASSERT_TRUE(type("Lost words"));
  ASSERT_TRUE(page_shows(composer, "Lost words"));
  // Ctrl+Shift+Return is Send And Archive's (the application's menu), not a plain send: by the
  // time the key typed after it is in the page, no send has started.
  ASSERT_TRUE(press_key("ctrl+shift+Return"));
  ASSERT_TRUE(type("Z"));
  // "Z" is in neither the subject nor the body typed before, and keys arrive in order. Once it
  // shows, the composer has had Ctrl+Shift+Return too, so the next check is not made too early.
  ASSERT_TRUE(page_shows(composer, "Z"));
  EXPECT_TRUE(alerts.empty() && !composer->sending);
  ASSERT_TRUE(press_key("ctrl+Return"));
  // Waits for the alert and also for `sending` to drop, so that the checks below see the composer
  // after the attempt has ended.
  ASSERT_TRUE(wait_until([&] { return !alerts.empty() && !composer->sending; }));
  // Compares the whole list, so a second alert from this send fails too.
  EXPECT_EQ(alerts, (std::vector<std::string>{"No recipients"}));
  actions.done();
  EXPECT_TRUE(composer->window()->get_mapped()) << "the window stays with its words";
  // Looked at from both sides: no send request was made, and no message with the subject is among
  // the sent ones.
  EXPECT_FALSE(requested("gmail.users.drafts.send"));
  EXPECT_TRUE(sent_raw("Nobody").empty());
}

TEST_F(ComposerKeyboardTest, TheLinkSheetIsTitledAndItsFieldLabelledAndTakesTheTypedAddress) {
  auto composer = open(composer_type::new_message);
  ASSERT_TRUE(composer);
  ASSERT_TRUE(press_key("Tab"));
  ASSERT_TRUE(press_key("Tab"));
  ASSERT_TRUE(focus_reaches(composer, "body"));
  ASSERT_TRUE(type("Our site"));
  ASSERT_TRUE(page_shows(composer, "Our site"));
  auto& toolbar = *dynamic_cast<VLMComposerEditorViewController&>(*composer->editor_view_controller()).editor_toolbar();
  const auto link = toolbar.button_for_command(editor_command::insert_link);
  ASSERT_TRUE(link);
  // A click on an insensitive button does nothing, and one that is not mapped has no place on the
  // screen to click.
  ASSERT_TRUE(wait_until([&] { return link->widget().is_sensitive() && link->widget().get_mapped(); }));
  Gtk::Widget& button = link->widget();
  ASSERT_TRUE(click_at(button, button.get_width() / 2.0, button.get_height() / 2.0));
  // The sheet and its window may both still be null while this polls, so each is tested before the
  // next is used.
  ASSERT_TRUE(wait_until([&] {
    const auto sheet = toolbar.link_sheet();
    return sheet && sheet->window() && sheet->window()->get_mapped();
  }));
  const auto sheet = toolbar.link_sheet();
  EXPECT_EQ(std::string(sheet->window()->get_title()), "Insert Link");
  // Found through its link to the field and not by its text, so a label that merely stands beside
  // the field would not pass.
  Gtk::Label* label = label_for(sheet->view(), *sheet->link_field);
  ASSERT_TRUE(label) << "no label names the address field";
  EXPECT_EQ(std::string(label->get_text()), "Address:");

  ASSERT_TRUE(focus_window(*sheet->window()));
  // The focus may sit on the text inside the entry, which focus_within accepts. Typing waits for
  // it, as the sheet's window has only just taken the keyboard.
  ASSERT_TRUE(wait_until([&] { return focus_within(*sheet->window(), *sheet->link_field); }));
  ASSERT_TRUE(type("https://example.org/site"));
  ASSERT_TRUE(wait_until([&] { return std::string(sheet->link_field->get_text()) == "https://example.org/site"; }))
      << sheet->link_field->get_text();
  ASSERT_TRUE(press_key("Escape"));
  // A window that is gone and one that is only hidden both count as closed.
  EXPECT_TRUE(wait_until([&] { return !sheet->window() || !sheet->window()->get_mapped(); }));
}

// The same composers with the application's menu set up as the launch does it (its accelerators,
// the delegate's actions): the composer windows are not the application's, yet the keys the
// menu shows reach the composer in front.
class ComposerMenuKeysTest : public ComposerKeyboardTest {
 protected:
  void SetUp() override {
    ComposerKeyboardTest::SetUp();
    // The base SetUp may have failed fatally and merely returned; the menu must not be built on a
    // fixture that is half set up.
    if (HasFatalFailure()) return;
    // One application for the process (its bus name stays taken).
    static Glib::RefPtr<Gtk::Application> shared_application;
    // The static outlives each test, so the first one creates and registers the application and
    // later ones reuse it. That is why TearDown has to strip it of what this test added.
    if (!shared_application) {
      shared_application =
          Gtk::Application::create("org.novamail.NovaComposerMenuKeysTest", Gio::Application::Flags::NON_UNIQUE);
      ASSERT_TRUE(shared_application->register_application());
    }
    application = shared_application;
    menu = std::make_shared<VLMAppMenu>();
    // The account manager gets a defaults file in this test's own folder, so the menu does not
    // touch the standard defaults.
    menu->account_manager = std::make_shared<VLMAccountManager>(defaults);
    // Counts the requests instead of opening a window. The callback captures the fixture, and the
    // menu that holds it is released in TearDown.
    menu->open_preferences = [this] { ++preferences_opened; };
    menu->setup(application);
    // An accelerator only names an action, so the keys need both steps: the menu set up above and
    // the delegate's actions added here.
    delegate->install_app_actions(*application);
  }
  void TearDown() override {
    ComposerHarness::close_all(*composers);
    // The application is shared by the tests, so accelerators and actions left on it would carry
    // over to the next one. They go before the menu is released.
    for (const Glib::ustring& action : application->list_action_descriptions()) application->unset_accels_for_action(action);
    for (const Glib::ustring& action : application->list_actions()) application->remove_action(action);
    menu.reset();
    ComposerKeyboardTest::TearDown();
  }
  // The drafts google-fake holds that have every one of the words.
  std::size_t fake_drafts_with(const std::string& words) {
    // An answer without a "drafts" entry is read as an empty list, so no match gives 0 instead of
    // an error.
    return ok(gmail + "/drafts?q=" + url_encode(words)).value("drafts", nlohmann::json::array()).size();
  }
  bool app_action_enabled(const char* name) {
    return g_action_group_get_action_enabled(G_ACTION_GROUP(application->gobj()), name);
  }

  // Declared ahead of `menu`, whose account manager is built on it, so it is destroyed after the
  // menu.
  nova::UserDefaults defaults{files().parent_path() / "menu-defaults.ini"};
  Glib::RefPtr<Gtk::Application> application;
  std::shared_ptr<VLMAppMenu> menu;
  std::shared_ptr<VLMAppDelegate> delegate = std::make_shared<VLMAppDelegate>();
  int preferences_opened = 0;
};

TEST_F(ComposerMenuKeysTest, TheKeysTheMenusShowWorkInAComposerWindow) {
  auto composer = open(composer_type::new_message);
  ASSERT_TRUE(composer);
  ASSERT_TRUE(focus_reaches(composer, "To"));
  ASSERT_TRUE(type("bob@example.com"));
  ASSERT_TRUE(press_key("Tab"));
  ASSERT_TRUE(focus_reaches(composer, "Subject"));
  ASSERT_TRUE(type("Kept by a key"));
  ASSERT_TRUE(press_key("Tab"));
  ASSERT_TRUE(focus_reaches(composer, "body"));
  ASSERT_TRUE(type("Saved with Ctrl S"));
  ASSERT_TRUE(page_shows(composer, "Saved with Ctrl S"));

  auto& strip = dynamic_cast<VLMComposerAttachmentViewController&>(*composer->attachment_view_controller());
  // Counted apart from the attachments, to tell a key that never asked for a file from a chosen
  // file that was not attached.
  int choosers = 0;
  // Written to disk before any key is pressed, as the attachment strip is handed this path as the
  // user's choice.
  const fs::path chosen = files().parent_path() / "chosen.txt";
  { std::ofstream(chosen) << "a file"; }
  // The desktop's file chooser, answered at once.
  strip.choose_files = [&](const nova::ui::FileChooserOptions&, Gtk::Window*, nova::ui::FileChooserCompletion completion) {
    ++choosers;
    // Completes inside the call with one path, so no real dialog takes the keyboard away from the
    // composer.
    completion({chosen.string()});
  };

  // `entry` serves only the failure trace; `ran` is polled until the command's effect shows.
  struct Case {
    const char* key;
    const char* entry;
    std::function<bool()> ran;
  };
  const Case cases[] = {
      {"ctrl+s", "Save Draft", [&] { return fake_drafts_with("Saved with Ctrl S") == 1; }},
      {"ctrl+shift+a", "Attach files...", [&] { return choosers == 1 && strip.my_external_attachments.size() == 1; }},
      {"ctrl+comma", "Preferences", [&] { return preferences_opened == 1; }},
      // The quit path asks first about the draft being edited; the fixture's answer keeps it.
      {"ctrl+q", "Quit", [&] { return alerts.size() == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " (" + c.entry + ")");
    // Each key must start from the body, so the command before it has to leave the focus there or
    // give it back.
    ASSERT_TRUE(focus_reaches(composer, "body"));
    ASSERT_TRUE(press_key(c.key));
    // A non-fatal check, so that one dead key does not hide the results of those after it.
    EXPECT_TRUE(wait_until(c.ran));
  }
  // The polls above stop as soon as a count is 1. Asking again at the end catches a key that ran
  // its command twice.
  EXPECT_EQ(choosers, 1);
  EXPECT_EQ(preferences_opened, 1);
  EXPECT_TRUE(composer->window()->get_mapped()) << "quitting was not confirmed";
  EXPECT_TRUE(sent_raw("Kept by a key").empty());

  // Once the composer has gone, the Messages menu's thread commands are back.
  EXPECT_FALSE(app_action_enabled(VLMAppMenu::messages_menu_action));
  ASSERT_TRUE(ComposerHarness::close_all(*composers));
  // Polled, since the action may be enabled again only after the closing has been handled.
  EXPECT_TRUE(wait_until([&] { return app_action_enabled(VLMAppMenu::messages_menu_action); }));
}

}  // namespace

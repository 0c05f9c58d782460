// A change of sender end to end: Alice's composer (the web editor) over google-fake with Bob as a
// second account and an alias of Alice's, each with a signature (Bob's with a picture); the
// drafts saved, copied, uploaded and deleted by an action manager of the test's own; the test
// clock drives the auto-save.
#include "WebEditorComposerRig.h"

#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Editor/VLMComposerEditorViewController.h"
#include "Composer/Manager/VLMComposerMacManager.h"
#include "Composer/Sender/VLMComposerSenderPopUpBtnViewController.h"
#include "Composer/Window/VLMComposerWindow.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Layer/Gtk/LayerWidget.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Store/Files/VLMPathUtility.h"
#include "Sync/Folders/VLMListFoldersConnOperation.h"
#include "Toolkit/Layer/OVLNSControllerView.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "guisupport/GuiTest.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include <giomm/menu.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/window.h>

#include <atomic>
#include <filesystem>
#include <set>

namespace {

using namespace nova::test;
namespace fs = std::filesystem;

// The window's picture with the popover (a surface of its own) drawn where it shows.
bool save_with_popover(Gtk::Window& window, Gtk::Popover& popover, const fs::path& file) {
  // For sender-popup.png the popover's own picture goes to sender-popup-menu.png in the same
  // folder. It is only a layer for the drawing below and is removed once the two pictures have
  // been put together.
  const fs::path menu = file.parent_path() / (file.stem().string() + "-menu.png");
  if (!save_png(window, file) || !save_png(popover, menu)) return false;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(popover.gobj()));
  if (!surface || !GDK_IS_POPUP(surface)) return false;
  GdkPixbuf* base = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
  GdkPixbuf* over = gdk_pixbuf_new_from_file(menu.c_str(), nullptr);
  bool saved = false;
  if (base && over) {
    // The popup's position counts from its parent surface and can be negative when the popover
    // starts left of or above the window. Such a position is raised to 0, so the drawing starts at
    // the window's edge.
    const int left = std::max(0, gdk_popup_get_position_x(GDK_POPUP(surface)));
    const int top = std::max(0, gdk_popup_get_position_y(GDK_POPUP(surface)));
    // The composite may not write outside the window's picture, so the popover is cut at the right
    // and bottom edges: in a picture 800 wide, a popover 300 wide at left 600 gets min(300, 800 -
    // 600) = 200. A popover wholly outside gives zero or less, and then nothing is drawn and the
    // result stays false.
    const int width = std::min(gdk_pixbuf_get_width(over), gdk_pixbuf_get_width(base) - left);
    const int height = std::min(gdk_pixbuf_get_height(over), gdk_pixbuf_get_height(base) - top);
    if (width > 0 && height > 0) {
      // The offsets repeat left and top because GdkPixbuf places the source relative to the whole
      // target picture, not to the rectangle being filled; with 0 there the popover's pixels would
      // be taken from the wrong place. The result overwrites the window's picture in the same
      // file.
      gdk_pixbuf_composite(over, base, left, top, width, height, left, top, 1, 1, GDK_INTERP_NEAREST, 255);
      saved = gdk_pixbuf_save(base, file.c_str(), "png", nullptr, nullptr);
    }
  }
  // Each picture is released on its own, since one may have loaded while the other is null.
  if (base) g_object_unref(base);
  if (over) g_object_unref(over);
  // The overload with an error code does not throw, so a failed removal cannot turn a good picture
  // into a failed test.
  std::error_code ignored;
  fs::remove(menu, ignored);
  return saved;
}

// The title of a menu's item.
std::string item_title(const Gio::MenuModel& menu, int index) {
  const Glib::VariantBase label =
      menu.get_item_attribute(index, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
  // An item without a string label gives an empty variant; it is answered with an empty title
  // before anything reads a value from it.
  if (!label.gobj()) return {};
  return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get();
}


const std::string alias_mail = "alice@work.example.com";
// The length is given because the literal holds zero bytes: built from the pointer alone, the
// string would end after its first 8 bytes instead of holding all 16.
const std::string png_bytes{"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16};

// What the store holds of a draft for these tests.
struct DraftRecord {
  // Stays false when the object is no longer in the store; the other fields then keep their
  // defaults, so an empty mail alone does not tell a missing draft from one without a sender.
  bool exists = false;
  // Of these, drafts_of is the mail of the account whose DRAFT folder holds the message, and is
  // empty when the message lies in no such folder. It is kept apart from account so that a draft
  // filed under the wrong account shows up.
  std::string account, sender, message_id, html, drafts_of;
  std::set<std::string> to, attachments;
  // The start value differs from the stored 0 and 1, so a draft that was never read cannot pass
  // for a kept or a deleted one.
  int deleted = -1;
};

// The usual order in a test is launch(), then choose(), which only starts the change, then
// moved_from(), which waits for its end. After that record() tells what the store holds and the
// helpers for the fake tell what reached Gmail.
class SenderChangeTest : public WebEditorComposerRig {
 protected:
  void SetUp() override {
    // A fatal assertion in the base only leaves the base's own function; without this wrapper the
    // set-up would go on without an account or a store.
    ASSERT_NO_FATAL_FAILURE(WebEditorComposerRig::SetUp());
    bob = store_account(bob_mail, 1);
    // Bob's folders have to be in the store before any change of sender: the copy of a draft is
    // filed in his Drafts, and without that folder it cannot be made, which one of the tests below
    // brings about on purpose.
    auto list = std::make_shared<VLMListFoldersConnOperation>();
    list->account_shadow = bob;
    run(std::vector{list});
    ASSERT_FALSE(list->error()) << list->error()->text();
    stack().perform_sync([&](Transaction& t) {
      VLMAccount alice = account->account.in(t);
      const std::string picture_png = read_file(fixture("google-fake-mailbox") / "pictures" / "alice.png");
      alice.set_imageData(nova::data::Bytes(picture_png.begin(), picture_png.end()));
      sign(t, alice, "<div>Alice signs</div>");
      // The alias is a record of its own with its own mail and signature, but it belongs to
      // Alice's account. A draft sent from it therefore keeps Alice as account and Drafts owner
      // while its sender is the alias.
      VLMAlias alias = VLMAlias::create(t);
      alias.set_mail(alias_mail);
      alias.set_alias(1);
      alias.set_account(alice);
      alias.set_accountType(2);
      alias.set_accountState(1);
      alias.set_order(2);
      sign(t, alias, "<div>Alice at work</div>");
      VLMAccount owner_bob = bob->account.in(t);
      // The cid in this HTML has to equal the content id given to the attachment below; that pair
      // is what ties the picture in the page to its stored file.
      const VLMSignature signature = sign(t, owner_bob, "<div>Bob signs <img src=\"cid:bob-logo@x\"></div>");
      VLMSignatureAttachment picture = VLMSignatureAttachment::create(t);
      picture.set_signature(signature);
      picture.set_is_signature(1);
      picture.set_name(std::string("bob-logo.png"));
      picture.set_contentId(std::string("bob-logo@x"));
      picture.set_external(0);
      picture.set_downloaded(1);
      write_file(VLMPathUtility::get_attachment_path(picture), png_bytes);
    });
    // Clears the fake's log of requests, so that the folder listing above is not counted when a
    // test expects no requests or an exact list of callers.
    client().control("DELETE", "/_fake/requests");

    open_web_editor_composers();
  }

  // Works for accounts and aliases alike, as an alias can be passed where an account is expected.
  // The signature is marked as the default one.
  static VLMSignature sign(Transaction& t, const VLMAccount& owner, const std::string& html) {
    VLMSignature signature = VLMSignature::create(t);
    signature.set_account(owner);
    signature.set_signDefault(1);
    signature.set_signHtml(html);
    VLMPathUtility::create_signature_path(signature);
    return signature;
  }

  // A new message from Alice's Inbox (or one answering the stored message of that Gmail id), its
  // page ready.
  std::shared_ptr<VLMComposerViewController> launch(composer_type type = composer_type::new_message,
                                                    const std::string& answered = "") {
    // Null stands for both a window that never came and a page that never got ready, so each test
    // asserts the result before using it.
    const auto found = launch_window(inbox_info(type, answered));
    if (!found) return nullptr;
    return page_read(found) ? found : nullptr;
  }

  static VLMComposerEditorWebViewController& web(const std::shared_ptr<VLMComposerViewController>& composer) {
    return web_editor(composer);
  }
  static std::shared_ptr<VLMComposerSenderPopUpBtnViewController> row_of(
      const std::shared_ptr<VLMComposerViewController>& composer) {
    return std::dynamic_pointer_cast<VLMComposerSenderPopUpBtnViewController>(composer->account_pop_up_controller());
  }
  // Reads the sender from the message, while shown_mail() reads the button's label. The tests
  // check both because a change, or its undoing, has to reach the two of them.
  static std::string sender_mail(const std::shared_ptr<VLMComposerViewController>& composer) {
    const auto& shadow = composer->composer_message()->sender().account_shadow;
    return shadow ? shadow->mail : "<none>";
  }
  static std::string shown_mail(const std::shared_ptr<VLMComposerViewController>& composer) {
    return row_of(composer)->composer_account_drop_btn()->account_composer_label()->text().value_or("<none>");
  }

  // The page's HTML as the program reads it.
  std::string page_html(const std::shared_ptr<VLMComposerViewController>& composer) {
    return page_text(composer, "vlm_html()");
  }
  // The text of the page's signature block.
  std::string signature_text(const std::shared_ptr<VLMComposerViewController>& composer) {
    return page_signature_text(composer);
  }

  // The user writes words into the page; the page is then read as a keystroke's report would.
  void write(const std::shared_ptr<VLMComposerViewController>& composer, const std::string& words) {
    // Insertion and reading back are two separate asynchronous steps, and each is awaited: reading
    // before the insertion is reported could miss the new words. The final drain runs what the
    // reading queued, so a following tick() finds the message up to date.
    bool inserted = false;
    web(composer).editor_javascript()->insert_html("<p>" + words + "</p>", [&](const std::string&) { inserted = true; });
    ASSERT_TRUE(wait_until([&] { return inserted; }));
    bool synced = false;
    web(composer).sync_html([&] { synced = true; });
    ASSERT_TRUE(wait_until([&] { return synced; }));
    nova::drain_main_queue();
  }

  // Picks the account of that mail from the menu, as a click on its item does.
  bool choose(const std::shared_ptr<VLMComposerViewController>& composer, const std::string& mail) {
    // The action takes the item's position in the menu as its target, not a mail. The menu leaves
    // out the current sender, so positions shift with it: from Alice it holds Bob and the alias,
    // and Bob is 0. True means that the action was activated, not that the change is finished;
    // false means that no item has that mail.
    const auto row = row_of(composer);
    const auto menu = row->build_account_menu();
    for (int i = 0; i < menu->get_n_items(); ++i) {
      if (item_title(*menu, i) != mail) continue;
      row->view().activate_action(std::string(VLMComposerSenderPopUpBtnViewController::action_group) + "." +
                                      VLMComposerSenderPopUpBtnViewController::change_account_action,
                                  Glib::Variant<gint32>::create(i));
      return true;
    }
    return false;
  }

  // Waits until the composer edits another draft than `old` and the actions have run.
  bool moved_from(const std::shared_ptr<VLMComposerViewController>& composer, ObjectId old) {
    // A new draft alone is not enough: the auto-save timer has to be set as well, since a test
    // that ticks right afterwards relies on it. The monitor is tested for null first because it is
    // read while the change is under way.
    const bool moved = wait_until([&] {
      return composer->draft_monitor && composer->draft_monitor->object() != old && composer->auto_save_timer;
    });
    // The actions are asked first on purpose: with the operands swapped, a timed-out move would
    // skip waiting for them and leave them running into the checks that follow.
    return actions_done() && moved;
  }

  void tick() {
    // Moves the test clock by exactly one auto-save interval, then runs the work queued on the
    // main queue, so a test needs no real waiting for the save to begin.
    clock->advance(VLMComposerViewController::auto_save_interval);
    nova::drain_main_queue();
  }
  bool actions_done() { return actions.done(); }

  DraftRecord record(ObjectId id) {
    // Everything is copied into plain strings and sets inside the read, so a record stays valid
    // after the transaction and can be compared with a later one of the same draft.
    return stack().perform_read([&](Transaction& t) {
      DraftRecord r;
      const VLMLocalMessage draft = VLMLocalMessage::cast(t.object(id));
      if (!draft) return r;
      r.exists = true;
      r.account = draft.account() ? draft.account().mail().value_or("") : "";
      r.sender = draft.sender() ? draft.sender().mail().value_or("") : "";
      r.message_id = draft.messageId() ? draft.messageId().messageId().value_or("") : "";
      r.html = draft.html().value_or("");
      for (const VLMFolder& f : draft.folders())
        if (f.gmailLabelId().value_or("") == "DRAFT") r.drafts_of = f.account().mail().value_or("");
      for (const VLMAddress& a : draft.to()) r.to.insert(a.mail().value_or(""));
      for (const VLMAttachment& a : draft.attachments()) r.attachments.insert(a.name().value_or(""));
      r.deleted = draft.local_deleted_draft();
      return r;
    });
  }
  // The fake's drafts of the account with that Message-ID.
  nlohmann::json drafts_at_fake(const std::string& mail, const std::string& message_id) {
    // The search goes by Message-ID because the store and the fake both know it, and under the
    // token of the given account, so the same id can be looked for in either mailbox. A reply
    // without a drafts key counts as an empty list.
    const Reply reply = client().get(gmail + "/drafts?q=" + url_encode("rfc822msgid:" + message_id), client().token_for(mail));
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json.value("drafts", nlohmann::json::array());
  }
  // The ids of every draft the fake holds for the account.
  std::set<std::string> draft_ids_at_fake(const std::string& mail) {
    const Reply reply = client().get(gmail + "/drafts", client().token_for(mail));
    EXPECT_EQ(reply.status, 200) << reply.body;
    std::set<std::string> ids;
    // Whole sets of ids are compared before and after a change, which also finds a stray draft
    // whose Message-ID the test does not know.
    for (const auto& draft : reply.json.value("drafts", nlohmann::json::array())) ids.insert(draft.value("id", ""));
    return ids;
  }
  // The accounts of the logged drafts calls of that method.
  std::vector<std::string> callers(const std::string& api_method) {
    // There is one entry for each logged call, so comparing with a list of one mail checks two
    // things: that the call was made exactly once and under whose authorization.
    std::vector<std::string> found;
    for (const auto& request : calls(api_method)) found.push_back(request.value("account", ""));
    return found;
  }
  // A first save and upload of Alice's draft with recipients, words and an attachment.
  ObjectId written_and_uploaded(const std::shared_ptr<VLMComposerViewController>& composer) {
    // Taken before anything is written, so the caller holds the id of the draft it is about to
    // leave.
    const ObjectId id = composer->draft_monitor->object();
    composer->composer_message()->set_recipients_of_type(recipient_type::to, {VLMComposerAddress("carol@example.com", "Carol")});
    const fs::path file = files().parent_path() / "notes.txt";
    write_file(file, "notes");
    composer->add_external_attachment(file);
    write(composer, "Written words");
    tick();
    EXPECT_TRUE(actions_done());
    EXPECT_EQ(drafts_at_fake(alice_mail, record(id).message_id).size(), 1u);
    // Forgets the calls of this first upload. Alice's own create would otherwise stand beside
    // Bob's when a test later expects the creating accounts to be Bob alone.
    client().control("DELETE", "/_fake/requests");
    return id;
  }

  // Set in SetUp(); the tests reach the stored account through it inside a transaction.
  std::shared_ptr<VLMAccountShadow> bob;
};

TEST_F(SenderChangeTest, TheMenuListsTheOtherAccountAndTheAliasAndTheSetUpChangesNothing) {
  auto composer = launch();
  ASSERT_TRUE(composer);
  EXPECT_EQ(shown_mail(composer), alice_mail);
  EXPECT_TRUE(row_of(composer)->composer_account_drop_btn()->account_composer_image_view()->contents());
  EXPECT_EQ(sender_mail(composer), alice_mail);
  EXPECT_EQ(signature_text(composer), "Alice signs");
  const auto menu = row_of(composer)->build_account_menu();
  std::vector<std::string> titles;
  for (int i = 0; i < menu->get_n_items(); ++i) {
    titles.push_back(item_title(*menu, i));
  }
  EXPECT_EQ(titles, (std::vector<std::string>{bob_mail, alias_mail}));
  EXPECT_FALSE(composer->composer_message()->is_modified());
  // Setting up the sender row must not count as an edit: a whole interval passes, and still no
  // action may start and no request may go out.
  tick();
  ASSERT_TRUE(actions_done());
  EXPECT_EQ(actions.started.load(), 0);
  EXPECT_TRUE(requests().empty());

  // The menu as the button pops it up.
  auto* host = row_of(composer)->layer_controller()->host_view();
  ASSERT_TRUE(host);
  const auto button = row_of(composer)->composer_account_drop_btn();
  button->mouse_down(nova::layer::InputEvent{});
  button->mouse_up(nova::layer::InputEvent{});
  // The popover may not exist yet right after the click, so the wait tests for it before asking
  // whether it is mapped. The frames awaited next give it time to be drawn before its picture is
  // taken.
  ASSERT_TRUE(wait_until([&] { return host->menu_popover() && host->menu_popover()->get_mapped(); }));
  EXPECT_TRUE(wait_frames(*host->menu_popover(), 3));
  EXPECT_TRUE(save_with_popover(*composer->window(), *host->menu_popover(), artifact("sender-popup.png")));
  host->menu_popover()->popdown();
}

TEST_F(SenderChangeTest, ChoosingTheOtherAccountMovesTheMessageToItsDraftAndDeletesTheOldOne) {
  auto composer = launch();
  ASSERT_TRUE(composer);
  const ObjectId old = written_and_uploaded(composer);
  const DraftRecord before = record(old);

  ASSERT_TRUE(choose(composer, bob_mail));
  nova::drain_main_queue();
  EXPECT_EQ(sender_mail(composer), bob_mail);
  EXPECT_EQ(shown_mail(composer), bob_mail);
  EXPECT_TRUE(composer->composer_message()->is_ever_modified());
  ASSERT_TRUE(moved_from(composer, old));
  // The message is only put together when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(alerts.empty()) << alerts.front();

  // The page: Bob's signature, its picture copied beside the page.
  EXPECT_EQ(signature_text(composer), "Bob signs");
  const std::string page = page_html(composer);
  EXPECT_NE(page.find("bob-logo.png"), std::string::npos) << page;
  EXPECT_TRUE(fs::exists(*composer->composer_message()->composer_folder() / "bob-logo.png"));

  // The new draft: Bob's, in his Drafts, with what was written.
  const ObjectId made = composer->draft_monitor->object();
  const DraftRecord copy = record(made);
  EXPECT_EQ(copy.account, bob_mail);
  EXPECT_EQ(copy.sender, bob_mail);
  EXPECT_EQ(copy.drafts_of, bob_mail);
  EXPECT_FALSE(copy.message_id.empty());
  // The copy is a message with an id of its own; with a shared id the searches at the fake could
  // not tell the old draft from the new one.
  EXPECT_NE(copy.message_id, before.message_id);
  EXPECT_EQ(copy.to, (std::set<std::string>{"carol@example.com"}));
  EXPECT_NE(copy.html.find("Written words"), std::string::npos);
  EXPECT_NE(copy.html.find("Bob signs"), std::string::npos);
  EXPECT_EQ(copy.attachments, (std::set<std::string>{"notes.txt"}));

  // The old draft: out of Drafts, gone from Alice's Gmail drafts.
  const DraftRecord gone = record(old);
  // The old draft is marked as deleted and taken out of its folder but still exists in the store,
  // which is why its sender can be read here. The delete call has to be Alice's, as the uploaded
  // draft lies in her mailbox.
  EXPECT_EQ(gone.deleted, 1);
  EXPECT_TRUE(gone.drafts_of.empty());
  EXPECT_EQ(gone.sender, alice_mail) << "the old draft kept its own sender";
  EXPECT_EQ(callers("gmail.users.drafts.delete"), (std::vector<std::string>{alice_mail}));
  EXPECT_TRUE(drafts_at_fake(alice_mail, before.message_id).empty());

  // The next edit's tick uploads the new draft under Bob's authorization.
  write(composer, "More words");
  tick();
  ASSERT_TRUE(actions_done());
  // The copy has not been uploaded before, so its first upload is a create and not an update of
  // Alice's draft.
  EXPECT_EQ(callers("gmail.users.drafts.create"), (std::vector<std::string>{bob_mail}));
  EXPECT_EQ(drafts_at_fake(bob_mail, copy.message_id).size(), 1u);
  EXPECT_NE(record(made).html.find("More words"), std::string::npos);
  EXPECT_EQ(record(made).attachments, (std::set<std::string>{"notes.txt"}));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(SenderChangeTest, ATickInsideTheChangeLeavesNoStrayDraftInEitherAccount) {
  LogCapture log;
  // Taken before the composer opens, as Alice's mailbox may already hold drafts; at the end the
  // set has to be exactly the same again.
  const std::set<std::string> alices_own = draft_ids_at_fake(alice_mail);
  auto composer = launch();
  ASSERT_TRUE(composer);
  const ObjectId old = written_and_uploaded(composer);
  // No tick follows, so these words are not yet saved when the sender changes, and the change
  // itself has to carry them into the copy.
  write(composer, "Words before the change");
  ASSERT_TRUE(choose(composer, bob_mail));
  // The five seconds end right after the choice, before the page has Bob's signature and the
  // change has saved and copied the draft.
  clock->advance(VLMComposerViewController::auto_save_interval);
  ASSERT_TRUE(moved_from(composer, old));
  // Without this line in the log the tick would have missed the change, and the checks below would
  // pass without having tried the case.
  EXPECT_NE(log.text().find("auto_save sender changed skip"), std::string::npos) << "the tick came inside the change";
  const ObjectId made = composer->draft_monitor->object();
  write(composer, "Words after the change");
  tick();
  ASSERT_TRUE(actions_done());

  EXPECT_EQ(draft_ids_at_fake(alice_mail), alices_own) << "Alice's draft of this message is gone";
  EXPECT_EQ(draft_ids_at_fake(bob_mail).size(), 1u) << "Bob holds the copy only";
  EXPECT_EQ(drafts_at_fake(bob_mail, record(made).message_id).size(), 1u);
  EXPECT_EQ(callers("gmail.users.drafts.update"), std::vector<std::string>{}) << "nothing updated under either";
  const DraftRecord gone = record(old);
  EXPECT_EQ(gone.sender, alice_mail);
  EXPECT_EQ(gone.deleted, 1);
  const DraftRecord copy = record(made);
  EXPECT_NE(copy.html.find("Words before the change"), std::string::npos);
  EXPECT_NE(copy.html.find("Words after the change"), std::string::npos);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(SenderChangeTest, AReplySentFromAnotherAccountLiesInItsDraftsAndSoDoesTheCopyOfTheNextSender) {
  // Alice's Inbox holds a message addressed to Bob only: the reply goes from Bob.
  const std::string answered =
      deliver_raw("From: Carol <carol@example.com>\r\nTo: " + bob_mail +
                      "\r\nSubject: For Bob\r\nMessage-ID: <for-bob@example.com>\r\n"
                      "Date: Mon, 04 Mar 2024 10:00:00 +0000\r\n\r\nHello Bob\r\n",
                  {"INBOX"})
          .first;
  // The delivered message has to be in the store before the launch, since the reply looks it up
  // there by its Gmail id.
  fetch_mailbox();
  auto composer = launch(composer_type::reply, answered);
  ASSERT_TRUE(composer);
  const ObjectId first = composer->draft_monitor->object();
  EXPECT_EQ(record(first).sender, bob_mail);
  EXPECT_EQ(record(first).account, bob_mail);
  EXPECT_EQ(record(first).drafts_of, bob_mail) << "not in the Drafts of the selected Inbox's account";

  ASSERT_TRUE(choose(composer, alice_mail));
  ASSERT_TRUE(moved_from(composer, first));
  const DraftRecord copy = record(composer->draft_monitor->object());
  EXPECT_EQ(copy.sender, alice_mail);
  EXPECT_EQ(copy.drafts_of, alice_mail);
  const DraftRecord gone = record(first);
  EXPECT_EQ(gone.deleted, 1);
  EXPECT_TRUE(gone.drafts_of.empty()) << "the old draft is left in " << gone.drafts_of << "'s Drafts";
  EXPECT_TRUE(alerts.empty());
}

TEST_F(SenderChangeTest, AFailedSaveBeforeTheCopyPutsTheOldSenderBack) {
  auto composer = launch();
  ASSERT_TRUE(composer);
  // The draft went from the store under the open composer: the change's save cannot be made.
  stack().perform_sync([&](Transaction& t) { t.delete_object(t.object(composer->draft_monitor->object())); });
  ASSERT_TRUE(choose(composer, bob_mail));
  ASSERT_TRUE(wait_until([&] { return !alerts.empty(); }));
  // The alert can come before the old sender is back, so the return is awaited on its own, with
  // the timer as the sign that auto-saving goes on. The page gets its signature back
  // asynchronously and is awaited separately.
  ASSERT_TRUE(wait_until([&] { return composer->auto_save_timer != nullptr && sender_mail(composer) == alice_mail; }));
  EXPECT_EQ(shown_mail(composer), alice_mail);
  EXPECT_TRUE(wait_until([&] { return signature_text(composer) == "Alice signs"; }));
  ASSERT_TRUE(actions_done());
  EXPECT_EQ(actions.started.load(), 0) << "nothing copied, nothing to delete";
}

TEST_F(SenderChangeTest, TheAliasRunsTheWholeChangeAndAnUnsignedAccountLeavesAnEmptyBlock) {
  auto composer = launch();
  ASSERT_TRUE(composer);
  const ObjectId old = composer->draft_monitor->object();
  ASSERT_TRUE(choose(composer, alias_mail));
  ASSERT_TRUE(moved_from(composer, old));
  EXPECT_EQ(signature_text(composer), "Alice at work");
  const ObjectId on_alias = composer->draft_monitor->object();
  EXPECT_EQ(record(on_alias).account, alice_mail);
  EXPECT_EQ(record(on_alias).sender, alias_mail);
  EXPECT_EQ(record(on_alias).drafts_of, alice_mail);
  EXPECT_EQ(record(old).deleted, 1);

  // Bob's default signature stays in the store and only its use is switched off, so the empty
  // block shows that the switch is followed and not merely that no signature was found.
  stack().perform_sync([&](Transaction& t) { bob->account.in(t).set_useSignature(0); });
  ASSERT_TRUE(choose(composer, bob_mail));
  // Waits from the alias's draft, not from the first one: the composer has already left the first,
  // so that comparison would hold before the second change had even begun.
  ASSERT_TRUE(moved_from(composer, on_alias));
  EXPECT_EQ(signature_text(composer), "");
  EXPECT_EQ(record(composer->draft_monitor->object()).account, bob_mail);
  EXPECT_EQ(record(on_alias).deleted, 1);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(SenderChangeTest, DisablingTheSenderAccountMakesTheFirstListedAccountTheSender) {
  auto composer = launch();
  ASSERT_TRUE(composer);
  const ObjectId old = composer->draft_monitor->object();
  // Nothing is chosen from the menu here; the composer has to notice the stored change by itself.
  // Bob stands before the alias in the list and so becomes the sender.
  stack().perform_sync([&](Transaction& t) { account->account.in(t).set_accountState(0); });
  ASSERT_TRUE(moved_from(composer, old));
  EXPECT_EQ(sender_mail(composer), bob_mail);
  EXPECT_EQ(shown_mail(composer), bob_mail);
  EXPECT_EQ(signature_text(composer), "Bob signs");
  EXPECT_EQ(record(composer->draft_monitor->object()).drafts_of, bob_mail);
  EXPECT_EQ(record(old).deleted, 1);
}

TEST_F(SenderChangeTest, AFailedCopyShowsTheErrorAndPutsTheOldSenderBack) {
  LogCapture log;
  auto composer = launch();
  ASSERT_TRUE(composer);
  const ObjectId old = composer->draft_monitor->object();
  // Bob's Drafts folder is gone: no draft can be made for him.
  stack().perform_sync([&](Transaction& t) {
    t.delete_object(VLMAccountUtility::folder_with_label_id(bob->account.in(t), "DRAFT").object());
  });
  ASSERT_TRUE(choose(composer, bob_mail));
  ASSERT_TRUE(wait_until([&] { return !alerts.empty(); }));
  ASSERT_TRUE(wait_until([&] { return composer->auto_save_timer != nullptr && sender_mail(composer) == alice_mail; }));
  ASSERT_TRUE(actions_done());
  EXPECT_EQ(shown_mail(composer), alice_mail);
  EXPECT_TRUE(wait_until([&] { return signature_text(composer) == "Alice signs"; }));
  ASSERT_TRUE(composer->draft_monitor);
  EXPECT_EQ(composer->draft_monitor->object(), old);
  EXPECT_EQ(actions.started.load(), 0) << "nothing to delete";

  // After the failed change the composer has to be fully usable: an ordinary edit is saved into
  // the old draft and uploaded under Alice's account, for the first time in this test and hence as
  // a create.
  write(composer, "Kept words");
  tick();
  ASSERT_TRUE(actions_done());
  const DraftRecord kept = record(old);
  EXPECT_NE(kept.html.find("Kept words"), std::string::npos);
  EXPECT_EQ(kept.sender, alice_mail);
  EXPECT_EQ(kept.drafts_of, alice_mail);
  EXPECT_EQ(kept.deleted, 0);
  EXPECT_EQ(callers("gmail.users.drafts.create"), (std::vector<std::string>{alice_mail}));
}

}  // namespace

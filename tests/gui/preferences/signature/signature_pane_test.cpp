// The Signature pane against google-fake, with the composer's web editor: Alice, her send-as
// alias and Bob (disabled), each with a signature. What the account pop-up lists and remembers,
// when Save is enabled and what one press stores, inline images, a missing signature, a failing
// save, and the signature block of the next reply, the same after ten saves.
#include "Composer/Editor/VLMComposerEditorPaneFactory.h"
#include "Composer/Editor/VLMComposerEditorViewController.h"
#include "Core/Config/VLMConfig.h"
#include "Drafts/Save/VLMDraftCreateDataOperation.h"
#include "Drafts/Signatures/VLMSignatureProxySender.h"
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Preferences/Rows/VLMPrefPopUpButton.h"
#include "Preferences/Signature/VLMPrefSignatureChooseAccountViewController.h"
#include "Preferences/Signature/VLMPrefSignatureViewController.h"
#include "../panes/PanesFakeTest.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Signatures/VLMSignatureUtility.h"
#include "support/LogCapture.h"
#include "support/TextCount.h"

#include <gtkmm/button.h>
#include <gtkmm/spinner.h>
#include <sqlite3.h>

#include <filesystem>

using namespace nova::test;

namespace {

namespace fs = std::filesystem;

const std::string alias_mail = "alice@work.example.com";

// SetUp gives the accounts their signatures and the remembered choice before a pane exists, since
// the pane reads both on opening. A test then goes through open_pane, edit and press_and_wait, and
// compares the pane's model with what stored reads back from the database. The helpers reach the
// editor and the model through the signature member, so it must be set before they are called.
class SignaturePaneTest : public PanesFakeTest {
 protected:
  void SetUp() override {
    PanesFakeTest::SetUp();
    auto& config = VLMConfig::shared();
    // TearDown restores these by index, so the order here must stay the same as there.
    saved_render = {config.app_html_signature_path, config.app_signature_assets_path, config.app_html_composer_path,
                    config.app_composer_assets_path};
    const fs::path render = scratch.path() / "RenderSignature" / "v1";
    config.app_html_signature_path = render.string();
    config.app_signature_assets_path = (render / "Assets").string();
    config.app_html_composer_path = (scratch.path() / "RenderComposer" / "v1").string();
    config.app_composer_assets_path = (scratch.path() / "RenderComposer" / "v1" / "Assets").string();
    // Making the two Assets folders also makes the v1 folders above them, so all four configured
    // paths exist before the first page is rendered.
    for (const auto& path : {*config.app_signature_assets_path, *config.app_composer_assets_path}) fs::create_directories(path);
    // Without the factory the pane has no web editor and the cast in editor() has nothing to find;
    // TearDown takes it out again.
    nova::composer::install_editor_pane_factory();

    stack().perform_sync([&](nova::data::Transaction& t) {
      for (VLMAccount account : VLMAccount::fetch(t, VLMAccount::request())) {
        const std::string mail = account.mail().value_or("");
        if (account.accountType() == raw_value(account_type::all)) continue;
        // Bob is disabled but still gets a signature, because the tests expect him in the pop-up
        // and edit his signature.
        if (mail == bob_mail) account.set_accountState(raw_value(account_state::disabled));
        VLMSignature signature = VLMSignature::create(t);
        signature.set_account(account);
        signature.set_signDefault(1);
        // shown() looks for "Signed " followed by the mail, so this wording ties a displayed page
        // to one account.
        signature.set_signHtml("<p>Signed " + mail + "</p>");
        signature.set_signText("Signed " + mail);
      }
    });
    // Set before any pane is made: this is the choice the pane opens with.
    nova::UserDefaults::standard().set_string("pref_signature_account_key", alice_mail);
    // The file holds just the three letters "png". The tests count image elements and attachments,
    // which does not need a picture that decodes.
    write_file(scratch.path() / "logo.png", "png");
  }
  void TearDown() override {
    // Queued work may still use the pane and the store, so it is finished before the pane is
    // released and the base fixture takes the rest down.
    if (signature) signature->op_queue.wait_until_all_operations_are_finished();
    signature.reset();
    PanesFakeTest::TearDown();
    VLMComposerEditorPane::install_factory(nullptr);
    nova::UserDefaults::standard().remove("pref_signature_account_key");
    auto& config = VLMConfig::shared();
    config.app_html_signature_path = saved_render[0];
    config.app_signature_assets_path = saved_render[1];
    config.app_html_composer_path = saved_render[2];
    config.app_composer_assets_path = saved_render[3];
  }

  // The pane in a window, the remembered account's signature shown.
  void open_pane(const std::string& mail = alice_mail) {
    // Expects the pane to open on the given mail but does not select it; the remembered account
    // must already be that one.
    signature = std::make_shared<VLMPrefSignatureViewController>();
    show(signature);
    ASSERT_NE(editor(), nullptr);
    ASSERT_TRUE(shown(mail));
  }
  // Whether the account's signature came to be shown in the editor, its page ready and read back.
  bool shown(const std::string& mail) {
    // The order of the conditions matters: the model is null until a signature has been rendered,
    // and model_mail dereferences it. Checking the mail as well as the text keeps the model of a
    // previously chosen account from passing for the new one.
    return wait_until([&] {
      return model() && model_mail() == mail && editor()->web_view_controller()->is_page_ready() &&
             model()->html().find("Signed " + mail) != std::string::npos;
    });
  }
  std::shared_ptr<VLMComposerEditorViewController> editor() {
    // Gives null when the pane's editor is of another class, which open_pane checks before the
    // other helpers dereference it.
    return std::dynamic_pointer_cast<VLMComposerEditorViewController>(signature->signature_editor_controller());
  }
  std::shared_ptr<VLMSignatureProxySender> model() { return signature->signature_sender(); }
  Gtk::Button& save_button() { return *signature->btn_org_update; }
  std::string model_mail() { return model()->sender().account_shadow->mail; }

  // A script's value in the editor's script world (JSON text).
  std::string js(const std::string& script) {
    std::optional<std::string> value;
    // The answer comes through a callback, so the main loop has to run until value is set. An
    // error is returned as text, so a failing script shows up in the caller's comparison.
    editor()->web_view_controller()->composer_wk_web_view()->evaluate_javascript(
        script, [&](std::optional<std::string> json, std::optional<std::string> error) {
          value = error ? "error: " + *error : json.value_or("(none)");
        });
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; after a
    // timeout the result is the empty string.
    EXPECT_TRUE(wait_until([&] { return value.has_value(); })) << script;
    return value.value_or("");
  }
  // Types the text at the end of the signature, as the toolbar's insertion does, and waits until
  // the page's change enabled Save.
  void edit(const std::string& text) {
    // Collapsing the range to its end puts the caret after the existing content, so " and friends"
    // lands behind "Signed" and the mail. The closing return 1 gives the script a plain value to
    // report.
    js("(() => { const r = document.createRange(); r.selectNodeContents(document.getElementById('vlm_editor')); "
       "r.collapse(false); const s = getSelection(); s.removeAllRanges(); s.addRange(r); return 1; })()");
    editor()->handle_toolbar_command(editor_command::insert_html, {{"html", text}});
    // The change travels from the page to the model asynchronously. Waiting for both the text and
    // the button ensures that a following press has something to save.
    ASSERT_TRUE(wait_until([&] { return model()->html().find(text) != std::string::npos && save_button().get_sensitive(); }));
  }
  // Presses Save and waits until the save has ended.
  void press_and_wait() {
    signature->act_update_signature();
    // The flag must be up as soon as the press returns; otherwise the wait below could end before
    // the save had begun. It goes down after a failed save too, so callers check the outcome
    // themselves.
    ASSERT_TRUE(signature->saving);
    ASSERT_TRUE(wait_until([&] { return !signature->saving; }));
  }

  // What the store keeps of the account's signature.
  struct Stored {
    std::string html;
    std::vector<std::string> content_ids;
  };
  // Reads the database and not the pane's model, so an edit that has not been saved does not
  // appear here.
  Stored stored(const std::string& mail) {
    return stack().perform_read([&](nova::data::Transaction& t) {
      Stored out;
      const VLMAccount account = VLMAccountQueryUtility::fetch_account_by_mail(mail, t);
      const VLMSignature row = VLMSignatureUtility::account_signature(account);
      // An account without a signature gives an empty html and no ids, not a failure.
      if (!row) return out;
      out.html = row.signHtml().value_or("");
      // An attachment without a content id is kept as an empty string, so the count still matches
      // the rows.
      for (const VLMSignatureAttachment& a : row.signature_attachments()) out.content_ids.push_back(a.contentId().value_or(""));
      return out;
    });
  }

  // Runs SQL on the store's file from a connection of our own (a scripted store fault).
  void store_sql(const std::string& sql) {
    sqlite3* db = nullptr;
    // A second connection works here because an ordinary trigger is part of the database file's
    // schema, so the application's own connection meets it too.
    ASSERT_EQ(sqlite3_open(stack().file().c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // The message stays null on success, hence the check before it is streamed; sqlite3_free
    // accepts null.
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }

  ScratchFolder scratch;
  LogCapture log;
  std::shared_ptr<VLMPrefSignatureViewController> signature;
  // Optionals, so that a path that was not set before the test is unset again afterwards.
  std::vector<std::optional<std::string>> saved_render;
};

TEST_F(SignaturePaneTest, ThePopUpListsEveryAccountAndAliasButTheUnifiedOneAndRemembersTheChoice) {
  open_pane();
  EXPECT_EQ(model_mail(), alice_mail);
  EXPECT_NE(model()->html().find("Signed " + alice_mail), std::string::npos);
  std::vector<std::string> listed;
  auto items = vlm_pref_menu_items(signature->choose_account_controller().pop_up_button().menu());
  // An entry without an account becomes "(none)", so a stray row would break the comparison below
  // instead of being passed over.
  for (const auto& item : items) listed.push_back(item->account ? item->account->mail : "(none)");
  // The tests select by position in this list: 0 is Alice, 1 is Bob and 2 is the alias.
  EXPECT_EQ(listed, (std::vector<std::string>{alice_mail, bob_mail, alias_mail}));

  // The signature look: a light grey border round the editor's web view.
  std::vector<Gtk::Widget*> widgets;
  collect(signature->signature_editor_controller()->view(), widgets);
  EXPECT_TRUE(std::any_of(widgets.begin(), widgets.end(),
                          [](Gtk::Widget* w) { return w->has_css_class("nova-signature-editor"); }));

  signature->choose_account_controller().pop_up_button().set_selected(2);  // as the user chooses
  // Once shown() holds, the choice has been handled, and the remembered key can be read.
  ASSERT_TRUE(shown(alias_mail)) << model()->html();
  EXPECT_EQ(nova::UserDefaults::standard().string_for_key("pref_signature_account_key"), alias_mail);

  // Opened again, the pane shows the remembered alias.
  window->unset_child();
  window->destroy();
  window.reset();
  // The old pane's operations end before its last reference held here goes, so they cannot mix
  // with those of the pane opened next.
  signature->op_queue.wait_until_all_operations_are_finished();
  signature.reset();
  // Nothing selects the alias this time; it can only come from the stored key.
  open_pane(alias_mail);
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(SignaturePaneTest, OnePressAfterAnEditSavesOnceAndTheNextReplyCarriesTheSignature) {
  open_pane();
  EXPECT_FALSE(save_button().get_sensitive());
  signature->act_update_signature();
  EXPECT_FALSE(signature->saving) << "nothing to save before an edit";

  edit(" and friends");
  // Two presses without running the main loop in between: the second meets the save still under
  // way and must be skipped.
  signature->act_update_signature();
  signature->act_update_signature();
  ASSERT_TRUE(wait_until([&] { return !signature->saving; }));
  EXPECT_NE(stored(alice_mail).html.find("Signed " + alice_mail + " and friends"), std::string::npos)
      << stored(alice_mail).html;
  EXPECT_FALSE(save_button().get_sensitive());
  EXPECT_FALSE(model()->is_modified());
  const std::string text = log.text();
  EXPECT_EQ(count_of(text, "save_signature saving skip"), 1u) << text;
  // Of the three presses, the one before the edit logs nothing, the first after it logs one line
  // and the second logs the skip, which makes two matches.
  EXPECT_EQ(count_of(text, "save_signature"), 2u) << text;
  EXPECT_TRUE(alerts.empty()) << alerts.front();
  // The picture once the spinner has gone and the page shows the signature's text.
  EXPECT_TRUE(wait_until([&] { return !signature->btn_org_progress->get_visible(); }));
  EXPECT_TRUE(save_png_when_drawn(editor()->web_view_controller()->composer_wk_web_view()->widget(),
                                  artifact("signature-pane.png"), 0.01));
  EXPECT_TRUE(save_png_when_drawn(*window, artifact("signature-pane.png"), 0.05));

  // A reply from Alice now carries the edited signature in its block.
  VLMComposerInfo info = VLMComposerInfo::init();
  info.type = composer_type::reply;
  stack().perform_sync([&](nova::data::Transaction& t) {
    const VLMAccount account = alice->account.in(t);
    const VLMFolder inbox = VLMAccountUtility::folder_with_label_id(account, "INBOX");
    // The message to be answered is created directly in the store, addressed to Alice and filed in
    // her inbox, so that the reply is written from her account.
    VLMMessage m = VLMMessage::create(t);
    m.set_account(account);
    m.add_to_folders(inbox);
    m.set_subject(std::string("Lunch"));
    m.set_from(VLMAddressUtility::get_address("carol@example.org", "Carol", t));
    m.add_to_to(VLMAddressUtility::get_address(alice_mail, "Alice", t));
    // Shadow references outlive this transaction; the operation resolves them later in its own.
    info.reply_message = VLMShadowRef<VLMMessage>(m);
    info.selected_folder = VLMShadowRef<VLMFolder>(inbox);
  });
  auto create = std::make_shared<VLMDraftCreateDataOperation>();
  create->composer_info = info;
  nova::OperationQueue queue("reply", 1);
  // The true makes the call wait for the operation, which is why its error and result can be read
  // straight away.
  queue.add_operations(std::vector{create}, true);
  ASSERT_FALSE(create->error()) << create->error()->text();
  const std::string body = stack().perform_read(
      [&](nova::data::Transaction& t) { return create->typed_result()->in(t).html().value_or(""); });
  // The block stands above the quote and holds the signature as the editor's page gave it.
  const auto block = body.find("<div class=\"gmail_signature\">");
  // The closing tag right after the typed words shows that the insertion went into the paragraph
  // and not behind it.
  const auto signed_text = body.find("<p>Signed " + alice_mail + " and friends</p>");
  ASSERT_NE(block, std::string::npos) << body;
  // Checked before the order, because npos is the largest value and would satisfy the comparison
  // below.
  EXPECT_NE(signed_text, std::string::npos) << body;
  EXPECT_LT(block, signed_text);
  EXPECT_LT(signed_text, body.find("nova_reply_on_div")) << body;
}

TEST_F(SignaturePaneTest, TenSavesEachShownAgainLeaveOneSignatureBlockAsTheFirstInTheNextMessage) {
  open_pane();
  std::string typed;
  for (int save = 1; save <= 10; ++save) {
    SCOPED_TRACE(save);
    // In the tenth round edit waits for " w10". The earlier " w1" is followed by " w2", so old
    // text cannot end that wait early.
    const std::string word = " w" + std::to_string(save);
    edit(word);
    typed += word;
    press_and_wait();
    const std::string html = stored(alice_mail).html;
    // These strings belong to the page around the signature. If one were saved, it would be loaded
    // into the editor again and could pile up with each round.
    for (const char* markup : {"contenteditable", "vlm_editor", "vlm_page", "Content-Security-Policy", "<title", "../Assets"})
      EXPECT_EQ(html.find(markup), std::string::npos) << markup << " in " << html;

    // A new message of Alice's takes the signature as it was typed, in one block.
    VLMComposerInfo info = VLMComposerInfo::init();
    stack().perform_read([&](nova::data::Transaction& t) {
      info.selected_folder = VLMShadowRef<VLMFolder>(VLMAccountUtility::folder_with_label_id(alice->account.in(t), "INBOX"));
      // perform_read passes on its callback's value; here the result is left in info, so the
      // number has no use.
      return 0;
    });
    auto create = std::make_shared<VLMDraftCreateDataOperation>();
    create->composer_info = info;
    nova::OperationQueue queue("new", 1);
    queue.add_operations(std::vector{create}, true);
    ASSERT_FALSE(create->error()) << create->error()->text();
    const std::string body = stack().perform_read(
        [&](nova::data::Transaction& t) { return create->typed_result()->in(t).html().value_or(""); });
    // A saved wrapper that was wrapped again would count twice here.
    EXPECT_EQ(count_of(body, "gmail_signature"), 1u) << body;
    // After the third round the paragraph must end in " w1 w2 w3", directly inside the block with
    // no extra elements around it.
    EXPECT_NE(body.find("<div class=\"gmail_signature\"><p>Signed " + alice_mail + typed + "</p></div>"), std::string::npos)
        << body;

    // The pane shows the stored signature again, as when it is opened again.
    signature->choose_account_controller().pop_up_button().set_selected(1);
    // Waiting for Bob matters: without it, the wait for Alice could be satisfied by the model from
    // before the switch, and the stored signature would not have been loaded again.
    ASSERT_TRUE(shown(bob_mail));
    signature->choose_account_controller().pop_up_button().set_selected(0);
    ASSERT_TRUE(shown(alice_mail));
  }
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(SignaturePaneTest, AnImageFromTheToolbarIsStoredAndAnAttachRequestAddsNothing) {
  open_pane();
  // The count before the insertion is the baseline, so images already in the page do not matter:
  // "0" here means waiting for "1" below.
  const std::string images = js("document.images.length");
  editor()->handle_toolbar_command(editor_command::attach_file,
                                   {{"attach_file", {"file://" + (scratch.path() / "logo.png").string()}}});
  EXPECT_TRUE(model()->attachments().empty());

  editor()->handle_toolbar_command(editor_command::insert_image,
                                   {{"insert_image", "file://" + (scratch.path() / "logo.png").string()}});
  // The model has the attachment as soon as the command returns, while the page receives its image
  // element later and has to be waited for.
  ASSERT_EQ(model()->attachments().size(), 1u);
  // The attachment refers to a file in the composer's folder, not to the chosen one in the scratch
  // folder.
  EXPECT_EQ(model()->attachments()[0].local_url.parent_path(), *model()->composer_folder());
  ASSERT_TRUE(wait_until([&] { return js("document.images.length") == std::to_string(std::stoi(images) + 1); }));
  ASSERT_TRUE(wait_until([&] { return save_button().get_sensitive(); }));
  press_and_wait();

  const Stored after = stored(alice_mail);
  ASSERT_EQ(after.content_ids.size(), 1u);
  EXPECT_FALSE(after.content_ids[0].empty());
  // The html refers to the image by cid and the attachment row carries the same id; if the two
  // differed, the image could not be found when the signature is used.
  EXPECT_NE(after.html.find("cid:" + after.content_ids[0]), std::string::npos) << after.html;

  // Saved again after a further edit, the stored image stays.
  edit(" again");
  press_and_wait();
  // Equal lists mean that the second save neither dropped the row, nor added another, nor gave it
  // a new id that the html would not know.
  EXPECT_EQ(stored(alice_mail).content_ids, after.content_ids);
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(SignaturePaneTest, AnAccountWithoutSignaturesShowsTheErrorAndThePaneStaysUsable) {
  stack().perform_sync([&](nova::data::Transaction& t) {
    for (VLMSignature row : alice->account.in(t).signatures()) t.delete_object(row.object());
  });
  // open_pane is not used, as it asserts that a signature comes to be shown.
  signature = std::make_shared<VLMPrefSignatureViewController>();
  show(signature);
  ASSERT_TRUE(wait_until([&] { return !alerts.empty(); }));
  EXPECT_EQ(model(), nullptr);
  EXPECT_NE(log.text().find("render_account_signature data_error.missing_signature"), std::string::npos);

  signature->choose_account_controller().pop_up_button().set_selected(1);
  ASSERT_TRUE(shown(bob_mail));
  edit(" for Bob");
  press_and_wait();
  EXPECT_NE(stored(bob_mail).html.find("for Bob"), std::string::npos);
  // The one alert is the missing signature's; choosing, editing and saving Bob's added none.
  EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(SignaturePaneTest, AFailingSaveIsShownAndLeavesTheEditToSaveAgain) {
  open_pane();
  edit(" unsaved");
  // ABORT undoes the failing statement and reports an error. The trigger fires on updates of this
  // table alone, so reading the signature still works.
  store_sql("CREATE TRIGGER scripted_fault BEFORE UPDATE ON \"VLMSignature\" BEGIN SELECT RAISE(ABORT, 'scripted'); END");
  press_and_wait();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(stored(alice_mail).html.find("unsaved"), std::string::npos);
  // The button and the modified mark may come back after saving has gone down, hence the wait.
  EXPECT_TRUE(wait_until([&] { return save_button().get_sensitive() && model()->is_modified(); }));
  EXPECT_NE(model()->html().find("unsaved"), std::string::npos);

  // The fault gone, the same edit saves with the next press.
  store_sql("DROP TRIGGER scripted_fault");
  // No new edit comes first: the model must still hold the text and count as modified, or this
  // press would do nothing.
  press_and_wait();
  EXPECT_NE(stored(alice_mail).html.find("unsaved"), std::string::npos);
  EXPECT_FALSE(save_button().get_sensitive());
  EXPECT_EQ(alerts.size(), 1u);
}

}  // namespace

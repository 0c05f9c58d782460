// The editor's web view: links open outside and nothing else navigates; a hostile quoted body
// runs nothing and fetches nothing; dropped and pasted files become inline images or
// attachments; the shortcuts work only in the editor; the context menu holds one item.
#include "EditorFixture.h"
#include "Viewer/Page/VLMDetailWebViewMaker.h"
#include "guisupport/XInput.h"
#include "support/ProcessTree.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <gtkmm/eventcontrollerkey.h>
#include <webkit/webkit.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

using nova::test::count_of;
using nova::test::wait_until;

// Tests here drive the bound editor from outside, by synthetic clicks, real key presses and direct
// calls into the view, and then compare the page, the recorded owner calls and the server's
// request list. The helpers below build the input for that.
class EditorViewTest : public EditorFixture {
 protected:
  // Adds a link to the text and clicks it with Ctrl held, as a user opening it would.
  void ctrl_click_link(const std::string& href) {
    // The address is dumped as JSON so that quotes or backslashes in it stay inside the script's
    // string literal. The link is removed right after the click, so the text is left as it was.
    js("(() => { const a = document.createElement('a'); a.href = " + nlohmann::json(href).dump() +
       "; a.textContent = 'link'; document.getElementById('vlm_editor').appendChild(a); "
       "a.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, ctrlKey: true})); "
       "a.remove(); return 1; })()");
  }
  // Only the names directly inside the folder are taken, and as a set, so two snapshots compare
  // equal whatever order the directory is read in.
  static std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
  // The picture is 4 pixels wide and 3 high; the 8 is the bits per sample. A failed assertion here
  // leaves only this helper, not the test that called it.
  static void write_picture(const fs::path& file, const char* type) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 3);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    GError* error = nullptr;
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, file.c_str(), type, &error, nullptr)) << (error ? error->message : "");
    g_object_unref(pixbuf);
  }
};

// Expected effects are waited for, while forbidden ones are checked by exact comparison once later
// clicks have come through.
TEST_F(EditorViewTest, ClickedWebAndMailLinksOpenOutsideAndNothingElseNavigates) {
  auto model = make_model(composer_type::new_message, "<p>x</p>");
  ASSERT_TRUE(bind(model));
  const std::string page = web_view().uri();
  // None of these is waited for on its own. Had one been opened, it would stand in `launched` or
  // `mailtos` ahead of the good links and break the exact comparisons below.
  for (const char* href : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "nova-render://composer/x"})
    ctrl_click_link(href);
  // A plain click places the caret.
  js("(() => { const a = document.createElement('a'); a.href = 'https://example.org/plain'; "
     "document.getElementById('vlm_editor').appendChild(a); a.dispatchEvent(new MouseEvent('click', "
     "{bubbles: true, cancelable: true})); a.remove(); return 1; })()");
  ctrl_click_link("https://example.org/a?b=1");
  ASSERT_TRUE(wait_until([&] { return !launched.empty(); }));
  ctrl_click_link("mailto:bea@example.org");
  ASSERT_TRUE(wait_until([&] { return !mailtos.empty(); }));
  EXPECT_EQ(launched, std::vector<std::string>{"https://example.org/a?b=1"});
  EXPECT_EQ(mailtos, std::vector<std::string>{"bea@example.org"});
  // An unchanged address alone would not show a reload, so the editor element is looked up too.
  EXPECT_EQ(web_view().uri(), page);
  EXPECT_EQ(js("document.getElementById('vlm_editor') !== null"), "true");

  // The policy itself: the page's own load was allowed once (it loading itself again would drop
  // the text written since); a link the page follows by itself opens nothing.
  using Request = nova::web::NavigationRequest;
  // Here the controller is asked directly with hand-made requests, so each decision is returned at
  // once and needs no page event.
  auto& controller = *pane->web_view_controller();
  struct Case {
    std::string url;
    Request::Type type;
    nova::web::NavigationDecision decision;
  };
  // Both the scheme and the way a request came about matter: the https address is cancelled
  // because its type is `other`, the file address although its type is `link_clicked`.
  const Case cases[] = {
      {page, Request::Type::other, nova::web::NavigationDecision::cancel},
      {page, Request::Type::reload, nova::web::NavigationDecision::cancel},
      {"https://example.org/refresh", Request::Type::other, nova::web::NavigationDecision::cancel},
      {"file:///etc/passwd", Request::Type::link_clicked, nova::web::NavigationDecision::cancel},
      {"javascript:alert(1)", Request::Type::link_clicked, nova::web::NavigationDecision::cancel},
      {"data:text/html,x", Request::Type::link_clicked, nova::web::NavigationDecision::cancel},
      {"nova-render://composer/Assets/ComposerMac.css", Request::Type::other, nova::web::NavigationDecision::cancel},
  };
  for (const Case& c : cases) {
    Request request;
    request.url = c.url;
    request.type = c.type;
    EXPECT_EQ(controller.decide_policy(request), c.decision) << c.url;
  }
  // The count is still the one from the Ctrl+click above, so asking the policy about these
  // requests launched nothing.
  EXPECT_EQ(launched.size(), 1u);
}

// Absence is what has to be shown here, so each route to running or fetching leaves a trace:
// scripts mark the document, fetches show up in the server's request list.
TEST_F(EditorViewTest, AHostileQuotedBodyRunsNothingAndFetchesNothing) {
  auto model = make_model(composer_type::reply, "<p>x</p>");
  const std::string remote = server.url("/remote.png");
  // Whichever piece manages to run sets the same attribute on the root element, so one look at the
  // end covers them all.
  const std::string canary = "document.documentElement.setAttribute('data-canary', 'ran')";
  // Each element tries a different route: an inline script, an error handler, a remote image, a
  // style's background, two kinds of frame, a script link and a timed refresh. The script in the
  // `srcdoc` frame goes through `parent.` because its own document is not the one examined later.
  const std::string hostile =
      "<p>Reply</p><blockquote class=\"blockquote_class\">"
      "<script>" + canary + "</script>"
      "<img src=\"missing.png\" onerror=\"" + canary + "\">"
      "<img src=\"" + remote + "\">"
      "<div style=\"background-image: url('" + server.url("/background.png") + "')\">styled</div>"
      "<iframe srcdoc=\"<script>parent." + canary + "</script>\"></iframe>"
      "<iframe src=\"" + server.url("/frame.html") + "\"></iframe>"
      "<a href=\"javascript:" + canary + "\" id=\"j\">j</a>"
      "<meta http-equiv=\"refresh\" content=\"0; url=" + server.url("/refresh") + "\">"
      "</blockquote>";
  std::string page = VLMHtmlManager::shared().load_template(html_template_type::ComposerMac, true);
  // The marker is 17 characters long, five signs, seven letters and five signs, so exactly the
  // marker is replaced. A template without it makes `replace` throw, since `find` then returns
  // `npos`.
  page.replace(page.find("#####CONTENT#####"), 17, hostile);
  // The body has to be in the model before binding, because it is the page's first load that is
  // under test.
  model->model->set_html(page);
  ASSERT_TRUE(bind(model));
  // `complete` is also true for an image that failed, so this waits for each one to settle either
  // way. By then the error handler of the missing picture has had its chance.
  ASSERT_TRUE(wait_until([&] { return js("Array.from(document.images).every((i) => i.complete)") == "true"; }));
  js("document.getElementById('j').click(); 1");
  // A round trip through the page after the click.
  EXPECT_EQ(js("document.documentElement.getAttribute('data-canary')"), "null");
  // Both image elements, the missing one and the remote one, are still in the page; the natural
  // width of 0 checked next shows that neither was loaded.
  EXPECT_EQ(js("document.images.length"), "2");
  EXPECT_EQ(js("Array.from(document.images).filter((i) => i.naturalWidth > 0).length"), "0");
  EXPECT_TRUE(requests().empty()) << requests().front();
  EXPECT_TRUE(launched.empty());
  // The stylesheet of the page's assets came through the render scheme.
  EXPECT_EQ(js("getComputedStyle(document.querySelector('.blockquote_class')).borderLeftStyle"), "\"solid\"");
}

// The files are chosen so that each takes a different path: a picture that must be converted, one
// used as it is, and three that are attached.
TEST_F(EditorViewTest, DroppedFilesBecomeInlineImagesOrAttachments) {
  auto model = make_model(composer_type::new_message, "<p>x</p>");
  ASSERT_TRUE(bind(model));
  const fs::path files = folder.path() / "user";
  fs::create_directories(files);
  // The extension is in capitals on purpose: the type must still be recognised, and the converted
  // copy is expected as "scan.png".
  write_picture(files / "scan.TIFF", "tiff");
  // The quote in the name would end the `src` attribute early if written as it is, so the page is
  // expected to hold it as "%22".
  write_picture(files / "a\"b.png", "png");
  std::ofstream(files / "doc.pdf") << "%PDF-1.4\n";
  std::ofstream(files / "art.psd") << "8BPS";
  std::ofstream(files / "notes.txt") << "notes";
  // Compared again after the drop, to show that the converted picture was not written beside the
  // user's own file.
  const auto before = names_in(files);

  web_view().handle_files({files / "scan.TIFF", files / "doc.pdf", files / "art.psd", files / "notes.txt", files / "a\"b.png"});
  // Five files go in and are expected as two inline and three attached, each group keeping the
  // order of the drop.
  ASSERT_TRUE(wait_until([&] { return owner->internal.size() == 2 && owner->external.size() == 3; }));
  EXPECT_EQ(owner->internal[0], temp / "Drops" / "scan.png");
  EXPECT_EQ(owner->internal[1], files / "a\"b.png");
  EXPECT_EQ(owner->external, (std::vector<fs::path>{files / "doc.pdf", files / "art.psd", files / "notes.txt"}));
  EXPECT_EQ(names_in(files), before);
  // The mask leaves only the permission bits, which must be exactly the owner's: group and others
  // get no access to the copies.
  EXPECT_EQ(fs::status(temp / "Drops").permissions() & fs::perms::all, fs::perms::owner_all);

  // The owner having been told of a picture does not mean the page holds it yet, so the page is
  // waited for separately, on the last one dropped.
  ASSERT_TRUE(wait_until([&] { return page_html().find("a%22b.png") != std::string::npos; }));
  const std::string html = page_html();
  EXPECT_NE(html.find("<img class=\"vlm_inline_image\" src=\"scan.png\">"), std::string::npos) << html;
  EXPECT_NE(html.find("<img class=\"vlm_inline_image\" src=\"a%22b.png\">"), std::string::npos) << html;
  // Both pictures show: the page reaches the copies in the message's folder.
  ASSERT_TRUE(wait_until([&] { return js("Array.from(document.images).every((i) => i.complete)") == "true"; }));
  // A natural width of 4 is the width `write_picture` gave both pictures, so the converted copy
  // has decoded as well.
  EXPECT_EQ(js("Array.from(document.querySelectorAll('img.vlm_inline_image')).filter((i) => i.naturalWidth === 4).length"), "2");

  // A second scan of the same name takes a free name in Drops.
  web_view().handle_files({files / "scan.TIFF"});
  ASSERT_TRUE(wait_until([&] { return owner->internal.size() == 3; }));
  // The first drop already left "scan.png" there, so this one must not overwrite the picture the
  // message is using.
  EXPECT_EQ(owner->internal[2], temp / "Drops" / "scan_1.png");
  ASSERT_TRUE(wait_until([&] { return page_html().find("src=\"scan_1.png\"") != std::string::npos; }));

  // The toolbar's chooser: an image inline, files attached in order; an image the message
  // cannot take sends nothing to the page.
  const std::size_t images = static_cast<std::size_t>(std::stoi(js("document.images.length")));
  // One path is given as a file address and one plainly, and both must be understood. The counts
  // are read without waiting, so the files must be handed over during the call: three before, five
  // after.
  pane->handle_toolbar_command(editor_command::attach_file,
                               {{"attach_file", {"file://" + (files / "doc.pdf").string(), (files / "notes.txt").string()}}});
  EXPECT_EQ(owner->external.size(), 5u);
  EXPECT_EQ(owner->external[3], files / "doc.pdf");
  EXPECT_EQ(owner->external[4], files / "notes.txt");
  // A file address is percent-encoded, so "a%22b.png" must be decoded back to the name with the
  // quote before the file is looked for.
  pane->handle_toolbar_command(editor_command::insert_image, {{"insert_image", "file://" + (files / "a%22b.png").string()}});
  ASSERT_TRUE(wait_until([&] { return js("document.images.length") == std::to_string(images + 1); }));
  EXPECT_EQ(owner->internal.back(), files / "a\"b.png");
  // The folder does not exist, so the picture cannot be taken in. The owner is still asked, which
  // is why `internal` goes from four to five below while the page's image count stays put.
  owner->folder = folder.path() / "no such folder";
  pane->handle_toolbar_command(editor_command::insert_image, {{"insert_image", (files / "a\"b.png").string()}});
  // A completed command is a round trip through the page, so a wrongly sent image would have had
  // time to appear before the count is read.
  ASSERT_TRUE(command(editor_command::spacer, nlohmann::json::object()));
  EXPECT_EQ(js("document.images.length"), std::to_string(images + 1));
  EXPECT_EQ(owner->internal.size(), 5u);

  // Without an owner nothing is inserted or attached.
  pane->composer_editor_delegatex.reset();
  // The test still holds `owner`, so its lists can be read after the editor has lost it; both must
  // stay at five.
  web_view().wk_handle_file_url(files / "a\"b.png");
  web_view().wk_handle_file_url(files / "notes.txt");
  EXPECT_EQ(owner->internal.size(), 5u);
  EXPECT_EQ(owner->external.size(), 5u);
}

// Real key presses go to whichever widget has the focus in the active window, so each press is
// preceded by a wait for the right focus.
TEST_F(EditorViewTest, PastingAFileListAttachesItAndCtrlBBoldsOnlyInTheEditor) {
  auto model = make_model(composer_type::new_message, "<p>Some words</p>");
  ASSERT_TRUE(bind(model));
  ASSERT_TRUE(nova::test::wait_frames(web_view().widget(), 2));
  ASSERT_TRUE(nova::test::focus_window(web_view().widget()));
  ASSERT_TRUE(wait_until([&] { return window->is_active(); }));
  // The focus often rests on an inner child of the widget asked about, so the parents are climbed
  // until the target is met; with no focus at all the answer is false.
  const auto focus_within = [&](Gtk::Widget* target) {
    for (Gtk::Widget* widget = window->get_focus(); widget; widget = widget->get_parent())
      if (widget == target) return true;
    return false;
  };
  ASSERT_TRUE(web_view().widget().grab_focus());
  ASSERT_TRUE(wait_until([&] { return focus_within(&web_view().widget()); }));
  select_all_text();
  ASSERT_TRUE(nova::test::press_key("ctrl+b"));
  ASSERT_TRUE(wait_until([&] { return page_html().find("<b>") != std::string::npos; }));

  // With another field focused the key is that field's.
  ASSERT_TRUE(command(editor_command::bold, nlohmann::json::object()));  // bold off again
  // The text must be free of bold before the next key press, or the final check could not tell an
  // ignored key from an old one.
  ASSERT_EQ(page_html().find("<b>"), std::string::npos);
  bool field_got_it = false;
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [&](guint key, guint, Gdk::ModifierType) {
        if (key == GDK_KEY_b) field_got_it = true;
        // Returning false leaves the key unhandled, so listening here does not keep it from
        // whatever else would react to it.
        return false;
      },
      false);
  other_field->add_controller(keys);
  ASSERT_TRUE(other_field->grab_focus());
  ASSERT_TRUE(wait_until([&] { return focus_within(other_field); }));
  ASSERT_TRUE(nova::test::press_key("ctrl+b"));
  // First the key is known to have arrived, then a command makes a round trip through the page;
  // only after both does the absence of bold mean anything.
  ASSERT_TRUE(wait_until([&] { return field_got_it; }));
  ASSERT_TRUE(command(editor_command::spacer, nlohmann::json::object()));
  EXPECT_EQ(page_html().find("<b>"), std::string::npos);

  // Ctrl+V with files on the clipboard hands them over; the page pastes nothing itself.
  const fs::path file = folder.path() / "pasted.txt";
  std::ofstream(file) << "pasted";
  GFile* gfile = g_file_new_for_path(file.c_str());
  GSList* list = g_slist_append(nullptr, gfile);
  GdkFileList* files = gdk_file_list_new_from_list(list);
  // The file list has its own copy of the list and its own reference to the file, so the local
  // ones are released at once. The clipboard likewise copies the file list, which is freed after
  // it is set.
  g_slist_free(list);
  g_object_unref(gfile);
  GdkClipboard* clipboard = gtk_widget_get_clipboard(web_view().widget().gobj());
  gdk_clipboard_set(clipboard, GDK_TYPE_FILE_LIST, files);
  g_boxed_free(GDK_TYPE_FILE_LIST, files);
  ASSERT_TRUE(web_view().widget().grab_focus());
  ASSERT_TRUE(wait_until([&] { return focus_within(&web_view().widget()); }));
  ASSERT_TRUE(nova::test::press_key("ctrl+v"));
  ASSERT_TRUE(wait_until([&] { return !owner->external.empty(); }));
  EXPECT_EQ(owner->external, std::vector<fs::path>{file});
  EXPECT_EQ(page_html().find("pasted.txt"), std::string::npos);
}

// The menu is built by hand and passed to the view's own hook, so no popup has to be opened on
// screen.
TEST_F(EditorViewTest, TheContextMenuHoldsOnlyShowComposerRender) {
  auto model = make_model(composer_type::new_message, "<p>Rendered body</p>");
  ASSERT_TRUE(bind(model));
  WebKitContextMenu* menu = webkit_context_menu_new();
  // Three ordinary items are put in first, so that a single remaining item proves they were
  // removed and not merely added to.
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_COPY));
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_PASTE));
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_RELOAD));
  web_view().will_open_menu(menu);
  ASSERT_EQ(webkit_context_menu_get_n_items(menu), 1u);
  WebKitContextMenuItem* item = webkit_context_menu_first(menu);
  GAction* action = webkit_context_menu_item_get_gaction(item);
  ASSERT_NE(action, nullptr);
  EXPECT_STREQ(g_action_get_name(action), "show-composer-render");
  // The item's action is triggered as choosing it would; the page's HTML then reaches the log only
  // after it has been read from the page, hence the wait.
  g_action_activate(action, nullptr);
  ASSERT_TRUE(wait_until([&] { return log.text().find("Rendered body</p>") != std::string::npos; }));
  g_object_unref(menu);
}

TEST_F(EditorViewTest, TheSignatureEditorHasABorderAndTheEditorIsPictured) {
  auto model = make_model(composer_type::reply, "<p>Dear Bea,</p><p>The figures are attached.</p>"
                                                "<div class=\"gmail_signature\">Ann</div>");
  ASSERT_TRUE(bind(model));
  EXPECT_FALSE(web_view().widget().has_css_class("nova-signature-editor"));
  // The toolbar's empty slot is the window's colour; the drawn page is white below it.
  EXPECT_TRUE(nova::test::save_png_when_drawn(pane->view(), nova::test::artifact("editor.png"), 0.5));

  auto signature = make_model(composer_type::editor, "<div>Ann</div>");
  // The flag is set before binding, and the class is looked for once the message is bound. The
  // same pane served the reply just before without the class.
  signature->signature_editor = true;
  ASSERT_TRUE(bind(signature));
  EXPECT_TRUE(web_view().widget().has_css_class("nova-signature-editor"));
}

TEST_F(EditorViewTest, EditorsShareOneWebProcessApartFromTheViewersPages) {
  // Web processes that were already running are remembered, so `started` reports only those that
  // appeared during this test.
  const std::set<pid_t> before = nova::test::web_processes_of();
  const auto started = [&] {
    std::set<pid_t> found;
    for (pid_t pid : nova::test::web_processes_of()) {
      if (!before.contains(pid)) found.insert(pid);
    }
    return found;
  };
  ASSERT_TRUE(bind(make_model(composer_type::new_message, "<p>first</p>")));

  // A second composer's editor.
  auto second_owner = std::make_shared<RecordingOwner>();
  auto second = std::make_shared<VLMComposerEditorViewController>(&preferences);
  second->composer_editor_delegatex = second_owner;
  Gtk::Window second_window;
  second_window.set_default_size(640, 480);
  second->view().set_vexpand(true);
  second_window.set_child(second->view());
  second_window.present();
  auto second_model = make_model(composer_type::reply, "<p>second</p>");
  second->set_composer_message(second_model);
  // Both conditions are needed: the page must have loaded, and its HTML must have come back to the
  // model, before the processes are counted.
  ASSERT_TRUE(wait_until([&] { return second->web_view_controller()->is_page_ready() && second_model->html_sets > 0; }));
  const std::set<pid_t> editors = started();
  EXPECT_EQ(editors.size(), 1u) << "the editors share one web process";
  // Sharing is checked on the session objects themselves as well, since both views must point to
  // the very same one.
  EXPECT_EQ(webkit_web_view_get_network_session(web_view().native()),
            webkit_web_view_get_network_session(second->web_view_controller()->composer_wk_web_view()->native()));
  EXPECT_TRUE(web_view().is_ephemeral());

  // A page view of the viewer goes to a process of its own.
  auto page = VLMDetailWebViewMaker::make_web_view(std::weak_ptr<VLMDetailPageDelegate>());
  Gtk::Window page_window;
  page_window.set_child(page->widget());
  page_window.present();
  bool loaded = false;
  // Load events keep coming with other values, so `loaded` stays true once set. The handler is
  // connected before the load starts so that the finish cannot be missed.
  page->on_load_changed([&](nova::web::LoadEvent event) { loaded = loaded || event == nova::web::LoadEvent::finished; });
  page->load_html("<p>viewer</p>", "about:blank");
  ASSERT_TRUE(wait_until([&] { return loaded; }));
  const std::set<pid_t> all = started();
  // One process for the two editors and one for the viewer's page make two.
  EXPECT_EQ(all.size(), 2u) << "the viewer's pages run apart from the editors";
  EXPECT_NE(webkit_web_view_get_network_session(page->native()), webkit_web_view_get_network_session(web_view().native()));

  // The windows are declared after the views they show and so are destroyed first; taking the
  // views out beforehand leaves them to their own owners.
  page_window.unset_child();
  second_window.unset_child();
}

}  // namespace

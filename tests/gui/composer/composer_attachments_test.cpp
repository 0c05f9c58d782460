// The attachment strip of a composer window: its height, the message's list (files first, then
// inline images), adds and removals and what they mark, drops, Open, Export and Show with their
// copies, the keys, and the clipboard.
#include "ComposerFixture.h"
#include "FileManagerMock.h"

#include "Composer/Attachments/VLMComposerAttachmentViewController.h"
#include "Platform/UI/UriLauncher.h"
#include "support/TestFolders.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/display.h>
#include <gtkmm/constraint.h>
#include <gtkmm/flowbox.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using nova::test::wait_until;

// Drives the attachment strip of a launched composer over throwaway folders and checks the strip's
// lists, the message's list and the files on disk together. SetUp makes the folders and redirects
// the temp path and the URI launcher, and TearDown undoes both redirections. Each test begins with
// open_strip(), which fills composer; height() and marked() dereference it, so they may be called
// only afterwards. Files to attach come from file(), and drops are made by emitting GTK's own
// signals on the strip's drop target.
class ComposerAttachmentsTest : public ComposerFixture {
 protected:
  void SetUp() override {
    ComposerFixture::SetUp();
    files = folder.path() / "Picked";
    downloads = folder.path() / "Downloads";
    temp = folder.path() / "Temp";
    for (const auto& made : {files, downloads, temp}) fs::create_directories(made);
    // The config object is shared by the whole process, so the old path is kept and put back in
    // TearDown; otherwise later tests would work in this test's folder.
    saved_temp = VLMConfig::shared().app_system_temp_path;
    VLMConfig::shared().app_system_temp_path = temp.string();
    // The launcher records each URI and reports success. It captures this, so TearDown has to
    // replace it before the fixture is destroyed.
    nova::ui::set_uri_launcher([this](const std::string& uri) {
      launched.push_back(uri);
      return true;
    });
  }
  void TearDown() override {
    nova::ui::set_uri_launcher({});
    VLMConfig::shared().app_system_temp_path = saved_temp;
    ComposerFixture::TearDown();
  }

  // A composer of a new message with its strip, its copies going to the test's Downloads.
  std::shared_ptr<VLMComposerAttachmentViewController> open_strip() {
    composer = launch(composer_type::new_message);
    // An ASSERT cannot be used in a function that returns a value, so a failed launch comes back
    // as null and each test stops at its own ASSERT_TRUE(strip).
    if (!composer) return nullptr;
    auto strip = composer->attachment_strip();
    strip->downloads_folder = [this] { return std::optional<fs::path>(downloads); };
    // The result is dropped on purpose: the call flushes the queue and clears the flag, so a
    // test's first marked() reports only what happened after the strip was opened.
    marked();
    return strip;
  }

  fs::path file(const std::string& name, const std::string& text = "bytes") {
    const fs::path made = files / name;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned. Using a name twice overwrites the earlier file.
    std::ofstream(made) << text;
    return made;
  }

  // Reads the constraint's constant, not the widget's allocated height, so a change can be checked
  // at once without waiting for a layout pass.
  double height() const { return composer->attachments_h_constraint->get_constant(); }

  // The message's modified flag once the main queue has applied it, then cleared again.
  bool marked() {
    nova::drain_main_queue();
    const bool flag = composer->composer_message()->is_modified();
    // Clearing makes each call report the changes since the previous one. A test that skips a call
    // carries the earlier changes into its next result.
    composer->composer_message()->set_modified(false);
    nova::drain_main_queue();
    return flag;
  }

  std::vector<std::string> names(const std::vector<VLMComposerAttachment>& list) {
    std::vector<std::string> out;
    // The suffix lets one comparison check name, order and kind: an internal logo.png becomes
    // "logo.png (inline)", while a.pdf stays as it is.
    for (const auto& attachment : list) out.push_back(attachment.name + (attachment.is_internal ? " (inline)" : ""));
    return out;
  }

  // The strip's drop target, as GTK's drag and drop drives it.
  static GtkDropTarget* drop_target_of(Gtk::Widget& view) {
    GListModel* controllers = gtk_widget_observe_controllers(view.gobj());
    GtkDropTarget* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !found; ++i) {
      // g_list_model_get_item returns a new reference, released below. The returned target is
      // therefore borrowed from the widget and must not be used after the view has gone; null
      // means the widget has no drop target.
      auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
      if (GTK_IS_DROP_TARGET(controller)) found = GTK_DROP_TARGET(controller);
      g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
  }
  static bool emit_drop(GtkDropTarget* target, const std::vector<fs::path>& dropped) {
    std::vector<GFile*> handles;
    for (const auto& each : dropped) handles.push_back(g_file_new_for_path(each.c_str()));
    GdkFileList* list = gdk_file_list_new_from_array(handles.data(), handles.size());
    GValue value = G_VALUE_INIT;
    g_value_init(&value, GDK_TYPE_FILE_LIST);
    // The value takes over the list, so g_value_unset frees it. The list holds its own references
    // to the files, which is why the handles made above are still released one by one.
    g_value_take_boxed(&value, list);
    // Starts as FALSE, so a drop that no handler takes is reported as refused.
    gboolean accepted = FALSE;
    g_signal_emit_by_name(target, "drop", &value, 5.0, 5.0, &accepted);
    g_value_unset(&value);
    for (GFile* handle : handles) g_object_unref(handle);
    return accepted;
  }

  static std::string uri_of(const fs::path& path) {
    // The path must be absolute, since g_filename_to_uri returns null for a relative one. The
    // string it allocates is copied and then freed here.
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri;
    g_free(uri);
    return out;
  }

  std::shared_ptr<VLMComposerViewController> composer;
  fs::path files, downloads, temp;
  std::string saved_temp;
  std::vector<std::string> launched;
};

TEST_F(ComposerAttachmentsTest, TheStripIsLowWhileEmptyAndTallWithTilesOrADragOverIt) {
  auto strip = open_strip();
  ASSERT_TRUE(strip);
  EXPECT_EQ(height(), 30);
  GtkDropTarget* target = drop_target_of(strip->view());
  ASSERT_TRUE(target);
  // Starts with no action, so the GDK_ACTION_COPY expected below can only have come from the
  // signal's handler.
  GdkDragAction action = GdkDragAction(0);
  g_signal_emit_by_name(target, "enter", 5.0, 5.0, &action);
  EXPECT_EQ(action, GDK_ACTION_COPY);
  EXPECT_EQ(height(), 178);
  g_signal_emit_by_name(target, "leave");
  EXPECT_EQ(height(), 30);

  ASSERT_TRUE(strip->add_external_attachment(file("plan.txt")));
  // The height changes as soon as the attachment is added; the tile and its picture come later, so
  // those are waited for.
  EXPECT_EQ(height(), 178);
  ASSERT_TRUE(wait_until([&] { return strip->tile_count() == 1 && strip->tile_at(0)->has_picture(); }));
  EXPECT_EQ(strip->tile_at(0)->attach_field().get_text(), "plan.txt");
  EXPECT_TRUE(wait_until([&] { return strip->view().get_height() == 178; }));
  EXPECT_TRUE(nova::test::save_png_when_drawn(*composer->window(), nova::test::artifact("attachments.png"), 0.02));
  strip->remove_attachments({0});
  EXPECT_EQ(height(), 30);
}

TEST_F(ComposerAttachmentsTest, TilesShowTheFilesAndTheMessageListsFilesThenInlineImages) {
  auto strip = open_strip();
  ASSERT_TRUE(strip);
  auto message = composer->composer_message();
  // This local hides the fixture's folder: here it is the message's own folder, where the copies
  // of a stored draft would lie.
  const auto& folder = *message->composer_folder();
  const auto copy_in = [&](const std::string& name) {
    const fs::path copy = folder / name;
    std::ofstream(copy) << name;
    return copy;
  };
  // As a draft opens: an inline image between two files.
  message->attachments() = {VLMComposerAttachment::init_with_url(copy_in("a.pdf"), false, true),
                            VLMComposerAttachment::init_with_url(copy_in("logo.png"), true, true, "CID1"),
                            VLMComposerAttachment::init_with_url(copy_in("b.pdf"), false, true)};
  strip->set_composer_message(message);
  // Three attachments give two tiles, because logo.png is inline and goes to the internal list
  // only.
  ASSERT_TRUE(wait_until([&] { return strip->tile_count() == 2; }));
  EXPECT_EQ(names(strip->my_external_attachments), (std::vector<std::string>{"a.pdf", "b.pdf"}));
  EXPECT_EQ(names(strip->my_internal_attachments), (std::vector<std::string>{"logo.png (inline)"}));
  EXPECT_EQ(height(), 178);
  // Loading a message's attachments does not count as an edit.
  EXPECT_FALSE(marked());

  // A tile marks the message, an inline image does not; the list stays files first.
  ASSERT_TRUE(strip->add_external_attachment(file("c.txt")));
  EXPECT_TRUE(marked());
  ASSERT_TRUE(strip->add_internal_attachment(file("photo.png")));
  EXPECT_FALSE(marked());
  // The order goes by kind, not by time of adding: c.txt was added after logo.png yet stands
  // before it.
  EXPECT_EQ(names(message->attachments()),
            (std::vector<std::string>{"a.pdf", "b.pdf", "c.txt", "logo.png (inline)", "photo.png (inline)"}));
  // The menu's Attach Files adds every chosen file as a tile.
  strip->choose_files = [&](const nova::ui::FileChooserOptions& options, Gtk::Window*,
                            nova::ui::FileChooserCompletion completion) {
    EXPECT_TRUE(options.multiple);
    completion({file("d.txt").string(), file("e.txt").string()});
  };
  composer->attach_file();
  EXPECT_EQ(names(strip->my_external_attachments), (std::vector<std::string>{"a.pdf", "b.pdf", "c.txt", "d.txt", "e.txt"}));
  EXPECT_TRUE(marked());
}

TEST_F(ComposerAttachmentsTest, RemovingTilesDeletesExactlyTheirCopiesAndMarksTheMessage) {
  auto strip = open_strip();
  ASSERT_TRUE(strip);
  for (const char* name : {"one.txt", "two.txt", "three.txt"}) ASSERT_TRUE(strip->add_external_attachment(file(name)));
  std::vector<fs::path> copies;
  // The paths are noted now because the entries that hold them disappear with the removal.
  for (const auto& attachment : strip->my_external_attachments) copies.push_back(attachment.local_url);
  for (const auto& copy : copies) EXPECT_EQ(copy.parent_path(), *composer->composer_message()->composer_folder());
  EXPECT_TRUE(marked());

  // Indexes refer to the list as it was before the call: 0 and 2 are one.txt and three.txt, and
  // removing the first must not shift the second. Index 9 is past the end and is ignored.
  strip->remove_attachments({0, 2, 9});
  EXPECT_EQ(names(strip->my_external_attachments), (std::vector<std::string>{"two.txt"}));
  EXPECT_EQ(names(composer->composer_message()->attachments()), (std::vector<std::string>{"two.txt"}));
  EXPECT_FALSE(fs::exists(copies[0]));
  EXPECT_TRUE(fs::exists(copies[1]));
  EXPECT_FALSE(fs::exists(copies[2]));
  EXPECT_TRUE(fs::exists(files / "one.txt"));  // the user's own file stays
  EXPECT_TRUE(marked());

  // The tile menu's Remove.
  ASSERT_TRUE(wait_until([&] { return strip->tile_count() == 1; }));
  strip->tile_at(0)->activate_action("tile.remove");
  EXPECT_TRUE(strip->my_external_attachments.empty());
  EXPECT_FALSE(fs::exists(copies[1]));
}

TEST_F(ComposerAttachmentsTest, DropsAddTheFirstFileAndNothingFromTheStripItself) {
  auto strip = open_strip();
  ASSERT_TRUE(strip);
  ASSERT_TRUE(strip->add_external_attachment(file("mine.txt")));
  // The second argument says that the drag began in the strip. The file exists, so the refusal
  // comes from that flag alone and the attachment is not doubled.
  EXPECT_FALSE(strip->drop_files({strip->my_external_attachments[0].local_url}, true));
  EXPECT_EQ(strip->my_external_attachments.size(), 1u);

  GtkDropTarget* target = drop_target_of(strip->view());
  ASSERT_TRUE(target);
  // Of three dropped files only x.txt is taken, and the drop still counts as accepted.
  EXPECT_TRUE(emit_drop(target, {file("x.txt"), file("y.txt"), file("z.txt")}));
  EXPECT_EQ(names(strip->my_external_attachments), (std::vector<std::string>{"mine.txt", "x.txt"}));
  EXPECT_FALSE(strip->drop_files({}, false));
  // A file that is not there adds nothing.
  EXPECT_FALSE(strip->drop_files({files / "missing.txt"}, false));
  EXPECT_EQ(strip->my_external_attachments.size(), 2u);
}

TEST_F(ComposerAttachmentsTest, OpenAndExportCopyUnderAFreeNameAndProgramsAreOnlyShown) {
  FileManagerMock file_manager;
  ASSERT_TRUE(file_manager.ready());
  auto strip = open_strip();
  ASSERT_TRUE(strip);
  // Occupies the plain name, so Open has to copy to report_1.pdf, and Export, finding both names
  // taken, to report_2.pdf.
  std::ofstream(downloads / "report.pdf") << "older";
  ASSERT_TRUE(strip->add_external_attachment(file("report.pdf", "%PDF-1.4 new")));
  // A copy, not a reference: attachments added later can reallocate the vector, and report is used
  // until the end of the test.
  const VLMComposerAttachment report = strip->my_external_attachments[0];

  strip->run_attachment_action(report, vlm_composer_attachment_action::open_attach);
  ASSERT_TRUE(fs::exists(downloads / "report_1.pdf"));
  EXPECT_EQ(launched, (std::vector<std::string>{uri_of(downloads / "report_1.pdf")}));
  strip->run_attachment_action(report, vlm_composer_attachment_action::export_attach);
  ASSERT_TRUE(wait_until([&] { return !file_manager.shown.empty(); }));
  EXPECT_EQ(file_manager.shown, (std::vector<std::string>{uri_of(downloads / "report_2.pdf")}));
  // Still the one launch from Open, so Export showed its copy without opening it.
  EXPECT_EQ(launched.size(), 1u);
  std::ifstream copied(downloads / "report_2.pdf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "%PDF-1.4 new");

  // Show in Files shows the composer's own copy.
  file_manager.shown.clear();
  strip->run_attachment_action(report, vlm_composer_attachment_action::show_in_finder_attach);
  ASSERT_TRUE(wait_until([&] { return !file_manager.shown.empty(); }));
  EXPECT_EQ(file_manager.shown, (std::vector<std::string>{uri_of(report.local_url)}));

  // A script with its executable bit and a desktop entry are shown, never launched.
  const fs::path script = file("run.sh", "#!/bin/sh\necho hi\n");
  fs::permissions(script, fs::perms::owner_exec, fs::perm_options::add);
  ASSERT_TRUE(strip->add_external_attachment(script));
  ASSERT_TRUE(strip->add_external_attachment(file("x.desktop", "[Desktop Entry]\nType=Application\nExec=sh\n")));
  file_manager.shown.clear();
  // Entries 1 and 2 are the script and the desktop entry, after the report at 0. Both are still
  // copied to Downloads, under their own names as these are free, but their URIs go to the file
  // manager and launched stays at one.
  strip->run_attachment_action(strip->my_external_attachments[1], vlm_composer_attachment_action::open_attach);
  strip->run_attachment_action(strip->my_external_attachments[2], vlm_composer_attachment_action::open_attach);
  ASSERT_TRUE(wait_until([&] { return file_manager.shown.size() == 2; }));
  EXPECT_EQ(file_manager.shown, (std::vector<std::string>{uri_of(downloads / "run.sh"), uri_of(downloads / "x.desktop")}));
  EXPECT_EQ(launched.size(), 1u);

  // Without a Downloads folder nothing is copied or opened.
  strip->downloads_folder = [] { return std::optional<fs::path>(); };
  strip->run_attachment_action(report, vlm_composer_attachment_action::open_attach);
  EXPECT_EQ(launched.size(), 1u);
}

TEST_F(ComposerAttachmentsTest, KeysActOnTheSelectionAndCopyPutsCopiesOnTheClipboard) {
  auto strip = open_strip();
  ASSERT_TRUE(strip);
  for (const char* name : {"one.txt", "two.txt"}) ASSERT_TRUE(strip->add_external_attachment(file(name)));
  ASSERT_TRUE(wait_until([&] { return strip->tile_count() == 2; }));
  // Without a selection Space previews nothing and Delete removes nothing.
  EXPECT_TRUE(strip->handle_key_down(GDK_KEY_space));
  EXPECT_TRUE(!strip->quick_look_controller || !strip->quick_look_controller->panel() ||
              !strip->quick_look_controller->panel()->get_visible());
  EXPECT_TRUE(strip->handle_key_down(GDK_KEY_Delete));
  EXPECT_EQ(strip->my_external_attachments.size(), 2u);
  EXPECT_FALSE(strip->handle_key_down(GDK_KEY_a));
  strip->copy_selected();

  strip->collection_view().select_child(*strip->tile_at(1));
  strip->copy_selected();
  GdkClipboard* clipboard = Gdk::Display::get_default()->get_clipboard()->gobj();
  // GDK returns a provider only while this process owns the clipboard, so a null here means that
  // copy_selected() put nothing on it. The provider is borrowed and is not released.
  GdkContentProvider* content = gdk_clipboard_get_content(clipboard);
  ASSERT_TRUE(content);
  GValue value = G_VALUE_INIT;
  g_value_init(&value, GDK_TYPE_FILE_LIST);
  ASSERT_TRUE(gdk_content_provider_get_value(content, &value, nullptr));
  GSList* listed = gdk_file_list_get_files(static_cast<GdkFileList*>(g_value_get_boxed(&value)));
  std::vector<std::string> paths;
  for (GSList* item = listed; item; item = item->next) {
    char* path = g_file_get_path(G_FILE(item->data));
    paths.emplace_back(path);
    g_free(path);
  }
  // Frees only the list's links; the files belong to the boxed value, so they must be read before
  // it is unset.
  g_slist_free(listed);
  g_value_unset(&value);
  // The clipboard names a copy in the temp folder, neither the user's file nor the composer's own
  // copy.
  EXPECT_EQ(paths, (std::vector<std::string>{(temp / "two.txt").string()}));
  EXPECT_TRUE(fs::exists(temp / "two.txt"));

  // Space previews the selected tile; Right moves the preview on; Delete removes the tile.
  strip->collection_view().unselect_all();
  strip->collection_view().select_child(*strip->tile_at(0));
  EXPECT_TRUE(strip->handle_key_down(GDK_KEY_space));
  ASSERT_TRUE(strip->quick_look_controller);
  EXPECT_EQ(strip->quick_look_controller->url, strip->my_external_attachments[0].local_url);
  EXPECT_TRUE(strip->preview_panel_handle_event({GDK_KEY_Right, 0, 0}));
  EXPECT_EQ(strip->quick_look_controller->url, strip->my_external_attachments[1].local_url);
  EXPECT_FALSE(strip->preview_panel_handle_event({GDK_KEY_Up, 0, 0}));
  if (auto* panel = strip->quick_look_controller->panel()) panel->close();
  // Moving the preview with Right also moved the selection from 0 to 1, and it stays there once
  // the panel is closed. BackSpace therefore removes two.txt and leaves one.txt.
  EXPECT_EQ(strip->selected_indexes(), (std::vector<std::size_t>{1}));
  EXPECT_TRUE(strip->handle_key_down(GDK_KEY_BackSpace));
  EXPECT_EQ(names(strip->my_external_attachments), (std::vector<std::string>{"one.txt"}));
}

}  // namespace

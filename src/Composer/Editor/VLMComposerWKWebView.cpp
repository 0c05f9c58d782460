/*
 * Turns files and shortcut keys that reach the editor's web view into calls on its delegate.
 * Pasted and dropped files meet in handle_files, which gives each one its own turn of the main
 * queue; there a TIFF is converted to PNG if possible, and the file becomes an inline picture or
 * an external attachment. Controller, clipboard and queue callbacks can come after the view is
 * gone, so they hold alive_ weakly and check it before using the view. The context menu is
 * replaced by a single item that logs the page's HTML.
 */
#include "Composer/Editor/VLMComposerWKWebView.h"

#include "Composer/Editor/VLMInlineImageHtml.h"
#include "Core/Caches/VLMImage.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMFileUrls.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/System/AtomicFile.h"
#include "Platform/System/PrivateFolder.h"

#include <gdk/gdk.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/widget.h>
#include <webkit/webkit.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>

namespace fs = std::filesystem;

namespace {

// "Scan.TIFF" gives "tiff" and a name without an extension gives empty text, so callers can
// compare with plain lower-case words.
std::string lower_extension(const fs::path& file) {
  std::string extension = file.extension().string();
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  // The characters go through unsigned char because tolower is undefined for negative values,
  // which bytes outside ASCII can be.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// The file's bytes, at most `limit` of them; none when it cannot be read.
std::optional<std::vector<uint8_t>> read_bytes(const fs::path& file, std::size_t limit = SIZE_MAX) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes;
  char buffer[64 * 1024];
  while (bytes.size() < limit) {
    in.read(buffer, sizeof buffer);
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    // Only the part below the limit is kept: with a limit of 64 and a file of 1000 bytes, the
    // first read gets 1000, 64 are stored and the loop ends.
    bytes.insert(bytes.end(), buffer, buffer + std::min(got, limit - bytes.size()));
  }
  // Reaching the end of the file sets the eof and fail bits but not bad, so a short file still
  // counts as read.
  if (in.bad()) return std::nullopt;
  return bytes;
}

// True when the file is a picture one of the image loaders of mail reads (its header is enough).
bool opens_as_image(const fs::path& file) {
  // The first 64 bytes rule out other files before the whole file is read into memory; after that
  // a picture size must also be found.
  const auto head = read_bytes(file, 64);
  if (!head || !VLMImage::mail_format(std::span<const uint8_t>(*head))) return false;
  const auto bytes = read_bytes(file);
  return bytes && VLMImage::mail_image_size(std::span<const uint8_t>(*bytes)).has_value();
}

std::vector<fs::path> local_files(const GSList* list) {
  std::vector<fs::path> files;
  for (const GSList* node = list; node; node = node->next) {
    if (!G_IS_FILE(node->data)) continue;
    // The path is null for a file without a local one, which is skipped; otherwise the string is
    // ours to free.
    if (char* path = g_file_get_path(G_FILE(node->data))) {
      files.emplace_back(path);
      g_free(path);
    }
  }
  return files;
}

// What a clipboard read carries to its callback: the view, and the means to tell whether it still
// exists.
struct PasteRead {
  VLMComposerWKWebView* view = nullptr;
  std::weak_ptr<bool> alive;
};

void paste_read(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes over the record made in paste_files, so it is freed on every return.
  std::unique_ptr<PasteRead> read(static_cast<PasteRead*>(data));
  GError* error = nullptr;
  const GValue* value = gdk_clipboard_read_value_finish(GDK_CLIPBOARD(source), result, &error);
  std::vector<fs::path> files;
  if (value && G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) {
    files = local_files(static_cast<const GSList*>(g_value_get_boxed(value)));
  }
  if (error) g_error_free(error);
  // Checked only after the read is finished and its error freed, since both must happen even when
  // the view is gone.
  if (read->alive.expired()) return;
  if (files.empty()) {
    // Not files after all (a link, say): the page pastes what the clipboard holds.
    webkit_web_view_execute_editing_command(read->view->native(), WEBKIT_EDITING_COMMAND_PASTE);
    return;
  }
  read->view->handle_files(std::move(files));
}

}  // namespace

VLMComposerWKWebView::VLMComposerWKWebView(nova::web::WebViewOptions options) : nova::web::WebView(std::move(options)) {
  install_controllers();
  show_render_action_ = g_simple_action_new("show-composer-render", nullptr);
  // The handler receives a bare pointer to this view, so the destructor has to disconnect it.
  g_signal_connect(show_render_action_, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                     static_cast<VLMComposerWKWebView*>(data)->wk_composer_show_render();
                   }),
                   this);
  set_context_menu_filter([this](WebKitContextMenu* menu) { will_open_menu(menu); });
}

VLMComposerWKWebView::~VLMComposerWKWebView() {
  // Reset first, so that callbacks still waiting find the view expired.
  alive_.reset();
  set_context_menu_filter({});
  if (show_render_action_) {
    // Dropping our reference is not enough: a menu item may still hold the action, and its handler
    // would then point to a destroyed view.
    g_signal_handlers_disconnect_by_data(show_render_action_, this);
    g_object_unref(show_render_action_);
  }
}

void VLMComposerWKWebView::install_controllers() {
  Gtk::Widget& view = widget();
  std::weak_ptr<bool> alive = alive_;

  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_enter().connect([this, alive] {
    if (alive.expired()) return;
    if (auto delegate = composer_wk_delegate.lock()) delegate->wk_focus_changed(true);
  });
  focus->signal_leave().connect([this, alive] {
    if (alive.expired()) return;
    if (auto delegate = composer_wk_delegate.lock()) delegate->wk_focus_changed(false);
  });
  view.add_controller(focus);

  // Before the page sees the keys: the shortcuts are ours while the editor has the focus.
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this, alive](guint key_value, guint, Gdk::ModifierType state) -> bool {
        if (alive.expired()) return false;
        // Shift and Caps Lock are left out of the mask, so Ctrl+Shift+= still counts as Ctrl
        // alone, while Ctrl+Alt+B is left to the page.
        const auto modifiers = state & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK |
                                        Gdk::ModifierType::SUPER_MASK | Gdk::ModifierType::META_MASK);
        if (modifiers != Gdk::ModifierType::CONTROL_MASK) return false;
        // False when the clipboard offers no files, which lets the key go on to the page for an
        // ordinary paste.
        if (key_value == GDK_KEY_v || key_value == GDK_KEY_V) return paste_files();
        const auto command = shortcut_command(key_value);
        if (!command) return false;
        if (auto delegate = composer_wk_delegate.lock()) delegate->wk_run_command(*command);
        return true;
      },
      false);
  view.add_controller(keys);

  auto drop = Gtk::DropTarget::create(GDK_TYPE_FILE_LIST, Gdk::DragAction::COPY);
  // In the capture phase the drop reaches this target before the web view's own handling.
  drop->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  drop->signal_drop().connect(
      [this, alive](const Glib::ValueBase& value, double, double) -> bool {
        if (alive.expired()) return true;
        if (G_VALUE_HOLDS(value.gobj(), GDK_TYPE_FILE_LIST)) {
          handle_files(local_files(static_cast<const GSList*>(g_value_get_boxed(value.gobj()))));
        }
        return true;  // every drop is taken, whatever it held
      },
      false);
  view.add_controller(drop);
}

// Both letter cases are listed because Shift or Caps Lock changes the key value. The equals key
// also enlarges the font, so Ctrl with that key works without Shift.
std::optional<editor_command> VLMComposerWKWebView::shortcut_command(unsigned key_value) {
  switch (key_value) {
    case GDK_KEY_b:
    case GDK_KEY_B: return editor_command::bold;
    case GDK_KEY_i:
    case GDK_KEY_I: return editor_command::italic;
    case GDK_KEY_equal:
    case GDK_KEY_plus:
    case GDK_KEY_KP_Add: return editor_command::increase_font_size;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract: return editor_command::decrease_font_size;
    default: return std::nullopt;
  }
}

bool VLMComposerWKWebView::paste_files() {
  GdkClipboard* clipboard = gtk_widget_get_clipboard(widget().gobj());
  // The union adds the types GTK can make from the offered formats, so files offered by another
  // program as a list of links count too. The call consumes a reference, hence the extra one taken
  // on the clipboard's formats.
  GdkContentFormats* formats =
      gdk_content_formats_union_deserialize_gtypes(gdk_content_formats_ref(gdk_clipboard_get_formats(clipboard)));
  const bool files = gdk_content_formats_contain_gtype(formats, GDK_TYPE_FILE_LIST);
  gdk_content_formats_unref(formats);
  if (!files) return false;
  // The read finishes later in paste_read, but the key is already reported as handled. That is why
  // paste_read itself must start the page's paste when no files come out.
  gdk_clipboard_read_value_async(clipboard, GDK_TYPE_FILE_LIST, G_PRIORITY_DEFAULT, nullptr, &paste_read,
                                 new PasteRead{this, alive_});
  return true;
}

std::optional<fs::path> VLMComposerWKWebView::destination_url() {
  // The folder is remembered only after it has been made, so a failed attempt is tried again at
  // the next call.
  if (drops_) return drops_;
  const std::string& temp = VLMConfig::shared().app_system_temp_path;
  if (temp.empty()) {
    log_error("destination_url no temporary folder");
    return std::nullopt;
  }
  try {
    const fs::path folder = fs::path(temp) / "Drops";
    nova::ensure_private_folder(folder);
    drops_ = folder;
  } catch (const std::exception& error) {
    log_error(std::string("destination_url ") + error.what());
  }
  return drops_;
}

void VLMComposerWKWebView::handle_files(std::vector<fs::path> files) {
  std::weak_ptr<bool> alive = alive_;
  for (fs::path& file : files) {
    // The view may go away between two turns, so each one checks again before handling its file.
    nova::DispatchQueue::main()->async([this, alive, file = std::move(file)] {
      if (!alive.expired()) wk_handle_file_url(file);
    });
  }
}

void VLMComposerWKWebView::wk_handle_file_url(const fs::path& file) {
  log_verbose("wk_handle_file_url " + file.string());
  auto delegate = composer_wk_delegate.lock();
  if (!delegate) return;
  const std::string extension = lower_extension(file);
  const fs::path converted = handle_file_url_internal(file);
  // Decided by extension before the content is looked at, so these two stay attachments even if an
  // image loader could read them.
  if (extension == "pdf" || extension == "psd") {
    delegate->wk_add_external_attachment(converted);
    return;
  }
  // Judged by the content of the converted file: "scan.tif" arrives here as a PNG and goes inline.
  // The markup names the copy the delegate returns, not the source file, and without a copy
  // nothing is inserted.
  if (opens_as_image(converted)) {
    if (auto copy = delegate->wk_add_internal_attachment(converted)) delegate->wk_insert_html(vlm_inline_image_html(*copy));
    return;
  }
  delegate->wk_add_external_attachment(converted);
}

// Hands back a usable path in every case: the file itself when it is no TIFF by extension or when
// a step fails, which is logged, and the new PNG otherwise.
fs::path VLMComposerWKWebView::handle_file_url_internal(const fs::path& file) {
  const std::string extension = lower_extension(file);
  if (extension != "tiff" && extension != "tif") return file;
  const auto fail = [&](const std::string& why) {
    log_error("handle_file_url_internal " + why);
    return file;
  };
  const auto bytes = read_bytes(file);
  if (!bytes) return fail("cannot read " + file.string());
  const std::span<const uint8_t> data(*bytes);
  // The extension alone proves nothing, so the bytes must be TIFF as well before they are decoded.
  if (VLMImage::mail_format(data) != VLMImage::MailFormat::tiff) return fail("not a TIFF " + file.string());
  const auto image = VLMImage::decode(data);
  // A failed decode and a failed PNG encoding both end as an empty value, handled by the one check
  // below.
  const auto png = image ? image->png_data() : std::nullopt;
  if (!png) return fail("cannot convert " + file.string());
  const auto drops = destination_url();
  if (!drops) return fail("no Drops folder");
  fs::path target = *drops / file.filename();
  target.replace_extension("png");
  // Asked after the extension is changed, so the name it works on is the final one: "scan.tif" is
  // looked up as "scan.png" in Drops.
  target = unique_file_url(target);
  try {
    nova::write_file_atomically(target, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
  } catch (const std::exception& error) {
    return fail(error.what());
  }
  return target;
}

void VLMComposerWKWebView::will_open_menu(WebKitContextMenu* menu) {
  // The web view's own entries are dropped each time the menu opens, leaving only the item tied to
  // show_render_action_, which leads to wk_composer_show_render.
  webkit_context_menu_remove_all(menu);
  const std::string title = vlm_localized("Show Composer Render");
  webkit_context_menu_append(menu,
                             webkit_context_menu_item_new_from_gaction(G_ACTION(show_render_action_), title.c_str(), nullptr));
}

void VLMComposerWKWebView::wk_composer_show_render() {
  evaluate_javascript("vlm_html()", [](std::optional<std::string> json, std::optional<std::string>) {
    if (!json) return;
    // The page's answer is JSON text, so it is parsed to shed quotes and escapes before logging;
    // anything but a string is ignored. The callback captures nothing and so does not depend on
    // the view still being there.
    const nlohmann::json value = nlohmann::json::parse(*json, nullptr, false);
    if (value.is_string()) log_verbose(value.get<std::string>());
  });
}

/*
 * Turns a file into a widget in two steps: `kind_of` guesses the content type from the name and
 * the first 4096 bytes, then `make` calls the builder for that kind. A builder returns null when
 * it cannot open or decode the file, and `make` replaces null with a notice label and the kind
 * `unavailable`. The caller thus gets a widget in either case, and the kind tells what is really
 * shown.
 */
#include "Viewer/QuickLook/VLMQuickLookPreview.h"

#include "Core/Logging/VLMLog.h"

#include <cairo.h>
#include <gdkmm/texture.h>
#include <giomm/file.h>
#include <glib.h>
#include <gtkmm/label.h>
#include <gtkmm/picture.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <poppler.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The file's first bytes, up to `limit` (nothing when it cannot be opened).
std::optional<std::string> read_start(const fs::path& file, std::size_t limit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(limit));
  // A file shorter than `limit` puts the stream into a failed state, but `gcount` still tells what
  // was read: a 10-byte file gives 10 bytes, an empty one an empty string.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

std::unique_ptr<Gtk::Widget> notice(const fs::path& file, const std::string& why) {
  auto label = std::make_unique<Gtk::Label>(file.filename().string() + "\n" + why);
  label->set_justify(Gtk::Justification::CENTER);
  label->set_wrap(true);
  label->set_expand(true);
  return label;
}

std::unique_ptr<Gtk::Widget> picture_of(const Glib::RefPtr<Gdk::Paintable>& paintable) {
  auto picture = std::make_unique<Gtk::Picture>();
  picture->set_paintable(paintable);
  // Without this the image's own size would be the widget's minimum, and a large picture would
  // force the window to grow.
  picture->set_can_shrink(true);
  picture->set_expand(true);
  return picture;
}

std::unique_ptr<Gtk::Widget> image_preview(const fs::path& file) {
  try {
    return picture_of(Gdk::Texture::create_from_file(Gio::File::create_for_path(file.string())));
  } catch (const Glib::Error& error) {
    log_warn("quick look picture " + std::string(error.what()));
    return nullptr;
  }
}

// The first page drawn on white, twice the size of the page in points (sharp when enlarged).
std::unique_ptr<Gtk::Widget> pdf_preview(const fs::path& file) {
  // Poppler opens documents by URI. A relative path yields none, and `error` then stays null,
  // which is why it is tested before it is logged.
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  GError* error = nullptr;
  PopplerDocument* document = uri ? poppler_document_new_from_file(uri, nullptr, &error) : nullptr;
  g_free(uri);
  if (!document) {
    if (error) {
      log_warn(std::string("quick look pdf ") + error->message);
      g_error_free(error);
    }
    return nullptr;
  }
  // A document without pages leaves `page` null and the result empty, which `make` turns into the
  // notice.
  PopplerPage* page = poppler_document_get_n_pages(document) > 0 ? poppler_document_get_page(document, 0) : nullptr;
  std::unique_ptr<Gtk::Widget> shown;
  if (page) {
    double width = 0;
    double height = 0;
    poppler_page_get_size(page, &width, &height);
    constexpr double scale = 2.0;
    // A page of 595 by 842 points becomes 1190 by 1684 pixels. The clamp bounds the surface's
    // memory: a side of 5000 points would need 10000 pixels and gets 8192.
    const int pixels_wide = std::clamp(static_cast<int>(width * scale), 1, 8192);
    const int pixels_high = std::clamp(static_cast<int>(height * scale), 1, 8192);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels_wide, pixels_high);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // The factors come from the clamped sizes, so the page fills the surface: 1190 / 595 is 2,
    // while a side of 5000 points gets 8192 / 5000, about 1.64.
    cairo_scale(cr, pixels_wide / width, pixels_high / height);
    poppler_page_render(page, cr);
    cairo_destroy(cr);
    // Drawing must have reached the image's memory before the pixels are read directly.
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // `g_bytes_new` copies the pixels, so the surface can be destroyed below while the texture
    // lives on. Rows are counted by the stride, which Cairo chooses and which may exceed four
    // bytes per pixel.
    GBytes* bytes = g_bytes_new(cairo_image_surface_get_data(surface), static_cast<gsize>(stride) * pixels_high);
    // Cairo's ARGB32 is GDK's default memory format.
    GdkTexture* texture = gdk_memory_texture_new(pixels_wide, pixels_high, GDK_MEMORY_DEFAULT, bytes, stride);
    g_bytes_unref(bytes);
    cairo_surface_destroy(surface);
    // The wrapper takes over the reference that creating the texture returned, so no unref follows
    // here.
    shown = picture_of(Glib::wrap(texture));
    g_object_unref(page);
  }
  g_object_unref(document);
  return shown;
}

std::unique_ptr<Gtk::Widget> text_preview(const fs::path& file) {
  // One byte more than the limit tells a longer file from one that fits exactly: 524288 bytes are
  // shown whole, 524289 bytes read mean a cut.
  std::optional<std::string> text = read_start(file, VLMQuickLookPreview::text_limit + 1);
  if (!text) return nullptr;
  const bool cut = text->size() > VLMQuickLookPreview::text_limit;
  if (cut) text->resize(VLMQuickLookPreview::text_limit);
  // The cut can split a multi-byte character, and the file may not be UTF-8 at all. The text
  // buffer needs valid UTF-8, so invalid bytes are replaced first.
  gchar* valid = g_utf8_make_valid(text->data(), static_cast<gssize>(text->size()));
  std::string shown = valid;
  g_free(valid);
  if (cut) shown += "\n\n[…]";

  auto view = Gtk::make_managed<Gtk::TextView>();
  view->set_editable(false);
  view->set_cursor_visible(false);
  view->set_monospace(true);
  view->set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  view->set_left_margin(12);
  view->set_right_margin(12);
  view->set_top_margin(12);
  view->set_bottom_margin(12);
  view->get_buffer()->set_text(shown);
  auto scroller = std::make_unique<Gtk::ScrolledWindow>();
  scroller->set_child(*view);
  scroller->set_expand(true);
  return scroller;
}

}  // namespace

vlm_preview_kind VLMQuickLookPreview::kind_of(const fs::path& file) {
  const std::optional<std::string> start = read_start(file, 4096);
  if (!start) return vlm_preview_kind::unavailable;
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(file.filename().c_str(), reinterpret_cast<const guchar*>(start->data()),
                                     start->size(), &uncertain);
  gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
  const std::string found = mime ? mime : "";
  // Subtypes of plain text, such as source code, count as text too. This has to be asked before
  // `type` is freed.
  const bool text = type && g_content_type_is_a(type, "text/plain");
  g_free(mime);
  g_free(type);
  // Pictures are tested before text because a type can be both: SVG is an image type that the
  // shared MIME database also derives from plain text through XML.
  if (found.rfind("image/", 0) == 0) return vlm_preview_kind::picture;
  if (found == "application/pdf") return vlm_preview_kind::pdf;
  if (text) return vlm_preview_kind::text;
  return vlm_preview_kind::unavailable;
}

VLMQuickLookPreview VLMQuickLookPreview::make(const fs::path& file) {
  VLMQuickLookPreview preview;
  preview.kind = kind_of(file);
  switch (preview.kind) {
    case vlm_preview_kind::picture: preview.widget = image_preview(file); break;
    case vlm_preview_kind::pdf: preview.widget = pdf_preview(file); break;
    case vlm_preview_kind::text: preview.widget = text_preview(file); break;
    case vlm_preview_kind::unavailable: break;
  }
  if (!preview.widget) {
    // A damaged PDF is still a regular file and reads "No preview available"; a missing path or a
    // folder reads "The file cannot be read".
    const bool readable = fs::is_regular_file(file);
    preview.widget = notice(file, readable ? "No preview available" : "The file cannot be read");
    preview.kind = vlm_preview_kind::unavailable;
  }
  return preview;
}

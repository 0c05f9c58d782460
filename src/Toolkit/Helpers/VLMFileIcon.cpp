/*
 * Makes a picture for a file in two attempts: decode the file itself as an image, and if that
 * fails, find the theme's icon for its content type. Both paths normally end in a pixbuf turned
 * into a texture. The work runs in one block on the main queue, so a large image holds that queue
 * up while it is decoded.
 */
#include "Toolkit/Helpers/VLMFileIcon.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <gdkmm/display.h>
#include <gdkmm/texture.h>
#include <gtkmm/icontheme.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace {

// Takes over the caller's reference to `pixbuf`, which must not be used afterwards.
Glib::RefPtr<Gdk::Paintable> texture_of(GdkPixbuf* pixbuf) {
  Glib::RefPtr<Gdk::Paintable> paintable = Glib::wrap(GDK_PAINTABLE(gdk_texture_new_for_pixbuf(pixbuf)));
  g_object_unref(pixbuf);
  return paintable;
}

// The image file scaled to fit width by height, centred on a transparent canvas of that size.
Glib::RefPtr<Gdk::Paintable> thumbnail(const std::string& path, int width, int height) {
  // TRUE keeps the proportions. Null means the file could not be read as an image, which sends the
  // caller on to the type icon.
  GdkPixbuf* image = gdk_pixbuf_new_from_file_at_scale(path.c_str(), width, height, TRUE, nullptr);
  if (!image) return {};
  GdkPixbuf* canvas = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  gdk_pixbuf_fill(canvas, 0);
  // A 200 by 100 image asked for at 64 by 64 is loaded as 64 by 32 and placed at x 0, y 16,
  // leaving 16 clear rows above and below. The minimum keeps the composited area inside the
  // canvas.
  const int w = std::min(gdk_pixbuf_get_width(image), width);
  const int h = std::min(gdk_pixbuf_get_height(image), height);
  gdk_pixbuf_composite(image, canvas, (width - w) / 2, (height - h) / 2, w, h, (width - w) / 2.0, (height - h) / 2.0,
                       1.0, 1.0, GDK_INTERP_BILINEAR, 255);
  g_object_unref(image);
  return texture_of(canvas);
}

// The theme's icon for the file's type, stretched to width by height.
Glib::RefPtr<Gdk::Paintable> type_icon(const std::string& path, int width, int height) {
  gboolean uncertain = FALSE;
  // A first guess from the name alone, which still works when the file cannot be queried. The type
  // reported by the file system replaces it below.
  gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
  GFile* file = g_file_new_for_path(path.c_str());
  if (GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                                          nullptr, nullptr)) {
    if (const char* real = g_file_info_get_content_type(info)) {
      g_free(type);
      type = g_strdup(real);
    }
    g_object_unref(info);
  }
  g_object_unref(file);
  GIcon* icon = g_content_type_get_icon(type ? type : "application/octet-stream");
  g_free(type);

  auto display = Gdk::Display::get_default();
  GtkIconPaintable* found = nullptr;
  if (display) {
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(display->gobj());
    // Icons are looked up by a single size, so the larger side is used and the icon is more often
    // shrunk than enlarged.
    found = gtk_icon_theme_lookup_by_gicon(theme, icon, std::max(width, height), 1, GTK_TEXT_DIR_NONE,
                                           GtkIconLookupFlags(0));
  }
  g_object_unref(icon);
  if (!found) return {};
  // The icon's own file (a theme file or a built-in resource), drawn at the requested size.
  Glib::RefPtr<Gdk::Paintable> result;
  if (GFile* icon_file = gtk_icon_paintable_get_file(found)) {
    if (GInputStream* stream = G_INPUT_STREAM(g_file_read(icon_file, nullptr, nullptr))) {
      // FALSE gives up the proportions, so the result fills exactly width by height.
      if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream_at_scale(stream, width, height, FALSE, nullptr, nullptr)) {
        result = texture_of(pixbuf);
      }
      g_object_unref(stream);
    }
    g_object_unref(icon_file);
  }
  // When the icon has no readable file, the theme's paintable itself is used. The wrapper takes
  // over one reference, so an extra one is added to balance the unref below.
  if (!result) result = Glib::wrap(GDK_PAINTABLE(g_object_ref(found)));
  g_object_unref(found);
  return result;
}

}  // namespace

void load_file_icon(const std::string& path, bool /*icon_mode*/, int width, int height,
                    std::function<void(Glib::RefPtr<Gdk::Paintable>)> completion) {
  nova::DispatchQueue::main()->async([path, width, height, completion = std::move(completion)] {
    // Zero or negative sizes become 1, because a pixbuf needs positive dimensions.
    const int w = std::max(width, 1);
    const int h = std::max(height, 1);
    auto picture = thumbnail(path, w, h);
    if (!picture) picture = type_icon(path, w, h);
    // The picture is null when there is no display or no icon was found, so the completion must
    // allow for that.
    if (completion) completion(picture);
  });
}

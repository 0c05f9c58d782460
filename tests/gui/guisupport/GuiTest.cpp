#include "guisupport/GuiTest.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/UI/WindowScreenshot.h"
#include "support/TestPaths.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <thread>

namespace nova::test {

bool gtk_ready() {
  static const bool ready = [] {
    // What the desktop needs to know of a program (the file chooser records recent files by it).
    if (!g_get_prgname()) g_set_prgname("nova-tests");
    g_set_application_name("Nova Tests");
    if (!gtk_init_check()) return false;
    Gtk::init_gtkmm_internals();
    return true;
  }();
  return ready;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return nova::run_main_until(done, timeout);
}

void spin_for(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  nova::run_main_until([&] { return std::chrono::steady_clock::now() >= end; }, duration + std::chrono::seconds(1));
}

bool wait_frames(Gtk::Widget& widget, int frames, std::chrono::milliseconds timeout) {
  int ticks = 0;
  const guint id = gtk_widget_add_tick_callback(
      widget.gobj(),
      [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
        ++*static_cast<int*>(data);
        return G_SOURCE_CONTINUE;
      },
      &ticks, nullptr);
  const bool ticked = wait_until([&] { return ticks >= frames; }, timeout);
  gtk_widget_remove_tick_callback(widget.gobj(), id);
  return ticked;
}

std::vector<Gtk::Window*> toplevel_windows() {
  std::vector<Gtk::Window*> windows;
  GListModel* list = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
    auto* window = GTK_WINDOW(g_list_model_get_item(list, i));
    windows.push_back(Glib::wrap(window));
    g_object_unref(window);
  }
  return windows;
}

std::filesystem::path artifact(const std::string& name) {
  std::filesystem::create_directories(nova::test::artifacts_dir());
  return nova::test::artifacts_dir() / name;
}

bool save_png(Gtk::Widget& widget, const std::filesystem::path& file) {
  GtkWidget* gtk_widget = widget.gobj();
  if (auto* window = dynamic_cast<Gtk::Window*>(&widget); window && nova::ui::save_window_screenshot(*window, file)) return true;
  GtkNative* native = gtk_widget_get_native(gtk_widget);
  if (!native) return false;
  GskRenderer* renderer = gtk_native_get_renderer(native);
  const int width = gtk_widget_get_width(gtk_widget);
  const int height = gtk_widget_get_height(gtk_widget);
  if (!renderer || width <= 0 || height <= 0) return false;
  GdkPaintable* paintable = gtk_widget_paintable_new(gtk_widget);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), width, height);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  bool saved = false;
  if (node) {
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    saved = texture && gdk_texture_save_to_png(texture, file.c_str());
    if (texture) g_object_unref(texture);
    gsk_render_node_unref(node);
  }
  g_object_unref(paintable);
  return saved;
}

bool save_png_when_drawn(Gtk::Widget& widget, const std::filesystem::path& file, double variety,
                         std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    spin_for(std::chrono::milliseconds(200));
    if (save_png(widget, file) && picture_variety(file) > variety) return true;
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

double picture_variety(const std::filesystem::path& png) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
  if (!pixbuf) return -1;
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  long long differing = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      for (int c = 0; c < 3; ++c) {
        if (p[c] != pixels[c]) {
          ++differing;
          break;
        }
      }
    }
  }
  g_object_unref(pixbuf);
  return static_cast<double>(differing) / (static_cast<double>(width) * height);
}

Picture::Picture(const std::filesystem::path& png) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
  if (!pixbuf) return;
  width_ = gdk_pixbuf_get_width(pixbuf);
  height_ = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  pixels_.reserve(static_cast<std::size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      pixels_.push_back({p[0], p[1], p[2]});
    }
  }
  g_object_unref(pixbuf);
}

Rgb Picture::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void click(Gtk::Widget& button) {
  // "clicked" at once (activating a button waits for its pressed look to show first).
  if (GTK_IS_BUTTON(button.gobj())) {
    g_signal_emit_by_name(button.gobj(), "clicked");
  } else {
    gtk_widget_activate(button.gobj());
  }
}

}  // namespace nova::test

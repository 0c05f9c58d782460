// The windowed test rig: a GTK window with a web view maps on the session's display, its page
// talks back through a script message, and a screenshot of it lands in the test artifacts.
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtkmm/init.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <string>

namespace {

// The state the callbacks share with the test body, passed to each of them as the user data
// pointer. The test runs the loop twice, first until both the message and the end of the load are
// in, then until the snapshot is.
struct Probe {
  Glib::RefPtr<Glib::MainLoop> loop;
  std::string message;
  bool loaded = false;
  GdkTexture* snapshot = nullptr;
};

// The finish call hands over a reference to the texture, which the test releases at its end. On
// failure it gives null, which the test checks after the loop.
void on_snapshot(GObject* view, GAsyncResult* result, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  probe->snapshot = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  probe->loop->quit();
}

// The message and the end of the load may come in either order, so this handler and
// on_load_changed each store their half and quit only when the other half is there.
void on_message(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  char* json = jsc_value_to_json(value, 0);
  // An indent of 0 keeps the JSON on one line, so the posted object arrives as {"title":"Nova"}.
  probe->message = json ? json : "";
  g_free(json);
  if (probe->loaded) probe->loop->quit();
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  if (event != WEBKIT_LOAD_FINISHED) return;
  probe->loaded = true;
  if (!probe->message.empty()) probe->loop->quit();
}

// Counts pixels that differ from the top-left one.
size_t non_background_pixels(GdkTexture* texture) {
  int width = gdk_texture_get_width(texture);
  int height = gdk_texture_get_height(texture);
  // One 32-bit value per pixel, which matches the stride of width * 4 bytes given to the download.
  std::vector<guint32> pixels(static_cast<size_t>(width) * height);
  gdk_texture_download(texture, reinterpret_cast<guchar*>(pixels.data()), width * 4);
  size_t differing = 0;
  // An empty texture gives 0, because the loop body that reads pixels[0] then never runs.
  for (guint32 p : pixels) differing += (p != pixels[0]);
  return differing;
}

}  // namespace

TEST(GuiRig, WebViewPageTalksBackAndIsPhotographed) {
  ASSERT_TRUE(gtk_init_check()) << "no display";
  // Registers gtkmm's wrappers, which Glib::wrap and Gtk::Window below depend on.
  Gtk::init_gtkmm_internals();
  Probe probe;
  probe.loop = Glib::MainLoop::create();

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "msg", nullptr);
  // The signal's detail has to repeat the name the handler was registered under, here msg.
  g_signal_connect(content, "script-message-received::msg", G_CALLBACK(on_message), &probe);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &probe);

  Gtk::Window window;
  window.set_default_size(640, 400);
  window.set_child(*Glib::wrap(GTK_WIDGET(view)));
  window.present();

  webkit_web_view_load_html(view,
                            "<html><body style='background:#fff'><h1 style='color:#c00;font-size:64px'>Nova</h1>"
                            "<div style='background:#246;width:300px;height:120px'></div>"
                            "<script>window.webkit.messageHandlers.msg.postMessage({title:"
                            "document.querySelector('h1').textContent});</script></body></html>",
                            "about:blank");
  // One timeout covers both runs of the loop. When it fires the loop merely quits, and the checks
  // after it fail on what is missing.
  auto timeout = Glib::signal_timeout().connect_seconds([&] { probe.loop->quit(); return false; }, 30);
  probe.loop->run();
  ASSERT_EQ(probe.message, R"({"title":"Nova"})");
  ASSERT_TRUE(probe.loaded);

  // Once the page has loaded, the view's picture (the web process draws it for the snapshot).
  webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                               on_snapshot, &probe);
  probe.loop->run();
  timeout.disconnect();
  ASSERT_NE(probe.snapshot, nullptr);
  // The blue box alone covers 300 by 120, that is 36000 pixels at scale 1, so a drawn page passes
  // by far and a blank one counts 0.
  EXPECT_GT(non_background_pixels(probe.snapshot), 1000u);

  std::filesystem::create_directories(nova::test::artifacts_dir());
  std::string file = (nova::test::artifacts_dir() / "gui-smoke-webview.png").string();
  EXPECT_TRUE(gdk_texture_save_to_png(probe.snapshot, file.c_str()));
  g_object_unref(probe.snapshot);
  window.hide();
  // Drops the reference from webkit_user_content_manager_new; the view holds its own.
  g_object_unref(content);
}

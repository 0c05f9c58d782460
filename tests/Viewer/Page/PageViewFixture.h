// A viewer page view in a window of its own, over a store, a render folder registered with the
// render scheme, and a loopback server that records every request it gets; the view's delegate
// is a recorder. Pages are waited for by their events: the load's end and our page script's
// "mac_doc_ready". The view under test is the first of the viewer's pool, or one made while an
// earlier view of the pool shows a page (it then shares that view's web process and session).
#pragma once

#include "PageRecorder.h"
#include "Platform/Data/Stack.h"
#include "Viewer/Page/VLMDetailWebViewMaker.h"
#include "Viewer/Render/RenderFixture.h"
#include "guisupport/GuiTest.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProcessTree.h"
#include "support/TestFolders.h"

#include <gtkmm/window.h>

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

enum class VLMPoolPlace { first, later };
inline std::string vlm_pool_place_name(const ::testing::TestParamInfo<VLMPoolPlace>& info) {
  return info.param == VLMPoolPlace::first ? "first" : "later";
}

class VLMPageViewFixture : public VLMRenderFixture, public ::testing::WithParamInterface<VLMPoolPlace> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nova::test::gtk_ready()) << "no display";
    VLMRenderFixture::SetUp();
    saved_stack_ = nova::data::Stack::default_stack();
    nova::data::Stack::set_default_stack(stack);
    server.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(requests_mutex_);
        requests_.push_back(req.path);
      }
      res.set_content("GIF89a", "image/gif");
    });
    server.start();
    web_processes_before = nova::test::web_processes_of();
    if (GetParam() == VLMPoolPlace::later) make_earlier_view();
    view = VLMDetailWebViewMaker::make_web_view(recorder);
    view->on_load_changed([this](nova::web::LoadEvent event) {
      if (event == nova::web::LoadEvent::finished) ++finished_loads;
    });
    window = std::make_unique<Gtk::Window>();  // once GTK is up
    window->set_default_size(800, 600);
    window->set_child(view->widget());
    window->present();
  }
  void TearDown() override {
    if (window) window->unset_child();
    view.reset();
    window.reset();
    if (earlier_window) earlier_window->unset_child();
    earlier.reset();
    earlier_window.reset();
    server.stop();
    nova::data::Stack::set_default_stack(saved_stack_);
    VLMRenderFixture::TearDown();
  }

  // Shows the page and waits until it has loaded and our page script has run in it.
  bool show(const std::filesystem::path& page, bool remote_content) {
    const int loads = finished_loads;
    const std::size_t ready = recorder->count_of("mac_doc_ready");
    if (!view->load_page(page, remote_content)) return false;
    return nova::test::wait_until(
        [&] { return finished_loads > loads && recorder->count_of("mac_doc_ready") > ready; });
  }
  // A script's value in our world (JSON text), or "error: " and the error.
  std::string js(const std::string& script) {
    bool done = false;
    std::string value;
    view->evaluate_javascript(script, [&](std::optional<std::string> json, std::optional<std::string> error) {
      value = error ? "error: " + *error : json.value_or("(none)");
      done = true;
    });
    nova::test::wait_until([&] { return done; });
    return value;
  }
  // Until every image of the page has loaded or failed.
  bool images_settled() {
    return nova::test::wait_until([&] { return js("Array.from(document.images).every((i) => i.complete)") == "true"; });
  }
  std::vector<std::string> requests() {
    std::lock_guard lock(requests_mutex_);
    return requests_;
  }
  // The server's address as the hostile corpus writes it replaced by this server's.
  std::string served(std::string html) const {
    const std::string from = "127.0.0.1:8719";
    const std::string to = "127.0.0.1:" + std::to_string(server.port());
    for (auto at = html.find(from); at != std::string::npos; at = html.find(from, at + to.size())) html.replace(at, from.size(), to);
    return html;
  }

  // The web processes started since the fixture began.
  std::set<pid_t> new_web_processes() const {
    std::set<pid_t> started;
    for (pid_t pid : nova::test::web_processes_of()) {
      if (!web_processes_before.contains(pid)) started.insert(pid);
    }
    return started;
  }

  nova::test::LoopbackHttpServer server;
  std::set<pid_t> web_processes_before;
  std::shared_ptr<VLMPageRecorder> recorder = std::make_shared<VLMPageRecorder>();
  std::unique_ptr<VLMDetailWKWebView> view;
  std::unique_ptr<Gtk::Window> window;
  int finished_loads = 0;
  // The earlier view of the pool (for VLMPoolPlace::later), with a page of its own, and its
  // window; its delegate is a recorder of its own.
  std::shared_ptr<VLMPageRecorder> earlier_recorder = std::make_shared<VLMPageRecorder>();
  std::unique_ptr<VLMDetailWKWebView> earlier;
  std::unique_ptr<Gtk::Window> earlier_window;

 private:
  void make_earlier_view() {
    earlier = VLMDetailWebViewMaker::make_web_view(earlier_recorder);
    earlier_window = std::make_unique<Gtk::Window>();
    earlier_window->set_default_size(400, 300);
    earlier_window->set_child(earlier->widget());
    earlier_window->present();
    const auto page = render() / "earlier" / "body.html";
    std::filesystem::create_directories(page.parent_path());
    nova::test::write_file(page, "<!DOCTYPE html><html><head><meta charset=utf-8></head><body>earlier</body></html>");
    ASSERT_TRUE(earlier->load_page(page, false));
    ASSERT_TRUE(nova::test::wait_until([&] { return earlier_recorder->count_of("mac_doc_ready") > 0; }));
  }

  std::shared_ptr<nova::data::Stack> saved_stack_;
  std::mutex requests_mutex_;
  std::vector<std::string> requests_;
};

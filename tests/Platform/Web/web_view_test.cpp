// The web view wrapper on a display: script messages and page calls, the navigation policy,
// ephemeral sessions, the load timeout, and pages served from a render folder.
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Web/RenderFolders.h"
#include "Platform/Web/RenderScheme.h"
#include "Platform/Web/WebView.h"
#include "guisupport/GuiTest.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace nova::test;
using nova::web::NavigationDecision;
using nova::web::NavigationRequest;
using nova::web::WebView;

namespace {

// A fatal failure in SetUp keeps the test body from running, so without a display each test here
// fails at once instead of working on widgets that cannot exist.
class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_ready()) << "no display"; }

  // A view shown in a window of its own.
  struct Shown {
    explicit Shown(nova::web::WebViewOptions options = {}) : view(options) {
      window.set_default_size(400, 300);
      window.set_child(view.widget());
      window.present();
    }
    // This body runs before the members are destroyed, so the widget leaves the window while both
    // still exist; the window is then destroyed first and the view after it.
    ~Shown() { window.unset_child(); }
    // A view that has not been given a page has an empty address, so the second condition keeps it
    // from counting as loaded. The answer does not say which page arrived: a test that loads a
    // second page in the same view has to compare the address itself.
    bool loaded() {
      return wait_until([&] { return !view.is_loading() && !view.uri().empty(); });
    }
    // Turns the callback into a plain call by waiting until it has run. The result is JSON text,
    // so an object comes back as {"count":42} and a number as its digits. A script that throws
    // gives no value and fills error; one that succeeds resets error to empty, so a caller can
    // reuse the same variable.
    std::optional<std::string> js(const std::string& script, std::optional<std::string>* error = nullptr) {
      bool done = false;
      std::optional<std::string> value;
      view.evaluate_javascript(script, [&](std::optional<std::string> json, std::optional<std::string> failure) {
        value = std::move(json);
        if (error) *error = std::move(failure);
        done = true;
      });
      wait_until([&] { return done; });
      return value;
    }
    WebView view;
    Gtk::Window window;
  };
};

TEST_F(WebViewTest, ThePagePostsMessagesAndAnswersCalls) {
  Shown shown;
  std::vector<std::string> messages;
  // The page's script posts while the page is being loaded, so the handler has to be in place
  // before load_html.
  shown.view.add_script_message_handler("msg", [&](const std::string& json) { messages.push_back(json); });
  shown.view.load_html("<html><head><title>Thread</title></head><body><h1>Lunch</h1><script>"
                       "window.webkit.messageHandlers.msg.postMessage({title: document.querySelector('h1').textContent});"
                       "window.webkit.messageHandlers.msg.postMessage(undefined);"
                       "function vlm_count(n) { return {count: n * 2}; }</script></body></html>",
                       "about:blank");
  // The script posts twice: an object, which arrives as its JSON text, and undefined, which JSON
  // cannot express and which arrives as null.
  ASSERT_TRUE(wait_until([&] { return messages.size() == 2; }));
  EXPECT_EQ(messages[0], R"({"title":"Lunch"})");
  EXPECT_EQ(messages[1], "null");
  // The messages do not tell when the view learns the title, so that is waited for separately.
  EXPECT_TRUE(wait_until([&] { return shown.view.title() == "Thread"; }));

  std::optional<std::string> error;
  EXPECT_EQ(shown.js("vlm_count(21)", &error), R"({"count":42})");
  EXPECT_FALSE(error);
  // The same error variable was left empty by the call before, so what it holds afterwards comes
  // from this throw.
  EXPECT_FALSE(shown.js("throw new Error('boom')", &error));
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("boom"), std::string::npos);

  // Once removed, the page has no such handler any more.
  shown.view.remove_script_message_handler("msg");
  // Each level is tested before the next is read, because the objects above the handler may be
  // gone too and reading through them would throw. The script then answers 1 or 0, never
  // undefined.
  EXPECT_EQ(shown.js("(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.msg) ? 1 : 0"),
            "0");
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(WebViewTest, ThePolicySeesEveryNavigationRedirectsIncludedAndCanCancel) {
  LoopbackHttpServer server;
  // The handler counts on a server thread while the test reads the number on its own, hence the
  // atomic.
  std::atomic<int> target_hits{0};
  server.server().Get("/start", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><body><a id='go' href='/redirect'>go</a></body></html>", "text/html");
  });
  server.server().Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/target");
  });
  server.server().Get("/target", [&](const httplib::Request&, httplib::Response& res) {
    ++target_hits;
    res.set_content("<html><body>target</body></html>", "text/html");
  });
  server.start();

  Shown shown;
  std::vector<NavigationRequest> seen;
  // The policy is set before the first load, so seen[0] is /start. The click then adds /redirect
  // as seen[1], and the server's 302 adds /target as seen[2], which makes the three requests
  // expected below.
  shown.view.set_navigation_policy([&](const NavigationRequest& request) {
    seen.push_back(request);
    const bool target = request.url && request.url->find("/target") != std::string::npos;
    return target ? NavigationDecision::cancel : NavigationDecision::allow;
  });
  shown.view.load_uri(server.url("/start"));
  ASSERT_TRUE(shown.loaded());
  std::vector<std::string> failed;
  // Connected only after /start has loaded, so the list holds nothing but what the click caused.
  shown.view.on_load_failed([&](const std::string& uri, const std::string&) { failed.push_back(uri); });
  // The closing true gives the script a plain value to return, as click() itself returns nothing.
  shown.js("document.getElementById('go').click(); true");
  // The load the click started ends where the policy refused it.
  ASSERT_TRUE(wait_until([&] { return !failed.empty(); }));
  EXPECT_EQ(failed, std::vector<std::string>{server.url("/target")});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].url, server.url("/redirect"));
  EXPECT_EQ(seen[1].type, NavigationRequest::Type::link_clicked);
  // The click asks for /redirect directly, so that request is no redirect although its answer will
  // be one; only the request that follows the 302 carries the flag.
  EXPECT_FALSE(seen[1].redirect);
  EXPECT_EQ(seen[2].url, server.url("/target"));
  EXPECT_TRUE(seen[2].redirect);
  // No hit on the server shows that the refusal came before the request was sent, not after the
  // page had been fetched.
  EXPECT_EQ(target_hits.load(), 0);
  // A refused navigation leaves the view on the page it was showing.
  EXPECT_EQ(shown.view.uri(), server.url("/start"));
}

TEST_F(WebViewTest, EphemeralViewsShareNoCookies) {
  LoopbackHttpServer server;
  std::mutex mutex;
  std::vector<std::string> cookies;
  server.server().Get("/set", [](const httplib::Request&, httplib::Response& res) {
    // Path=/ makes the cookie go to /look as well, and Max-Age makes it a lasting cookie that a
    // shared store would hand to the second view.
    res.set_header("Set-Cookie", "session=abc; Path=/; Max-Age=3600");
    res.set_content("<html><body>set</body></html>", "text/html");
  });
  server.server().Get("/look", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    // A request without the header gives an empty string, so each visit adds one entry whether or
    // not a cookie came with it.
    cookies.push_back(req.get_header_value("Cookie"));
    res.set_content("<html><body>look</body></html>", "text/html");
  });
  server.start();
  nova::web::WebViewOptions ephemeral;
  ephemeral.ephemeral = true;

  Shown first(ephemeral);
  EXPECT_TRUE(first.view.is_ephemeral());
  first.view.load_uri(server.url("/set"));
  ASSERT_TRUE(first.loaded());
  first.view.load_uri(server.url("/look"));
  // The address is compared because the view already had one from /set, which would satisfy
  // loaded() by itself.
  ASSERT_TRUE(wait_until([&] { return first.view.uri() == server.url("/look") && !first.view.is_loading(); }));

  // The first view is still alive here, so its session still holds the cookie while the second one
  // asks.
  Shown second(ephemeral);
  second.view.load_uri(server.url("/look"));
  ASSERT_TRUE(second.loaded());
  std::lock_guard lock(mutex);
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(cookies[0], "session=abc");  // the first view keeps its own cookie
  EXPECT_EQ(cookies[1], "");             // the second never sees it
}

TEST_F(WebViewTest, ALoadThatDoesNotFinishInTimeIsStopped) {
  // The limit runs on the current clock, so the test moves time itself; the server holds its
  // answer until the test is over.
  auto clock = std::make_shared<nova::ManualClock>();
  // The manual clock becomes the current one before the view starts its load, so that the limit is
  // measured on it.
  nova::ScopedClock use(clock);
  std::atomic<bool> release{false};
  LoopbackHttpServer server;
  server.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    // This wait uses the real clock, since the manual one stands still until the test moves it.
    // The sixty seconds are only a bound in case the flag is never set.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!release && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    res.set_content("late", "text/plain");
  });
  server.start();
  // Declared after the server and so destroyed before it: the flag is set on each way out of the
  // test, failed assertions included, and the waiting handler can end before the server is torn
  // down.
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag = true; }
  } release_on_exit{release};

  Shown shown;
  bool started = false;
  std::vector<std::string> failures;
  shown.view.on_load_changed([&](nova::web::LoadEvent event) {
    if (event == nova::web::LoadEvent::started) started = true;
  });
  shown.view.on_load_failed([&](const std::string& uri, const std::string&) { failures.push_back(uri); });
  shown.view.load_uri(server.url("/slow"), std::chrono::milliseconds(300));
  EXPECT_TRUE(shown.view.is_loading());
  // Time is moved only once the load has really begun.
  ASSERT_TRUE(wait_until([&] { return started; }));

  // Not a moment early...
  clock->advance(std::chrono::milliseconds(299));
  // Runs what the queue holds, so that a limit firing too early would show in the two checks
  // below.
  nova::drain_main_queue();
  EXPECT_TRUE(shown.view.is_loading());
  EXPECT_TRUE(failures.empty());

  // ...and stopped once the limit is reached.
  clock->advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(wait_until([&] { return !shown.view.is_loading(); }));
  EXPECT_EQ(failures, std::vector<std::string>{server.url("/slow")});
}

TEST_F(WebViewTest, RenderedPagesReadTheirFolderAndNothingElse) {
  ScratchFolder scratch;
  const auto render = scratch / "Render";
  std::filesystem::create_directories(render / "thread");
  write_file(scratch / "outside.txt", "outside");
  write_file(render / "thread" / "data.txt", "sibling");
  // By its path the link lies inside the folder, but it leads out of it, so looking at the path
  // alone would let the outside text through.
  std::filesystem::create_symlink(scratch / "outside.txt", render / "thread" / "link.txt");
  // Each attempt ends in a text, either the content, a status or 'blocked', and never throws. One
  // refused fetch therefore does not stop the others, and the single message at the end carries
  // the five results together.
  write_file(render / "thread" / "index.html",
             "<html><head><title>rendered</title></head><body><script>"
             "async function attempt(url) {"
             "  try { const r = await fetch(url); return r.ok ? await r.text() : 'status ' + r.status; }"
             "  catch (e) { return 'blocked'; } }"
             "(async () => { const out = {};"
             "  out.sibling = await attempt('data.txt');"
             "  out.parent = await attempt('../../outside.txt');"
             "  out.escaped = await attempt('%2e%2e/%2e%2e/outside.txt');"
             "  out.link = await attempt('link.txt');"
             "  out.file = await attempt('file://" + (scratch / "outside.txt").string() + "');"
             "  window.webkit.messageHandlers.msg.postMessage(out); })();"
             "</script></body></html>");
  nova::web::install_render_scheme();
  // The folder is registered before the address of its page is asked for.
  ASSERT_TRUE(nova::web::RenderFolders::shared().add("render-test", render));
  const auto url = nova::web::RenderFolders::shared().url_for(render / "thread" / "index.html");
  ASSERT_TRUE(url);

  nova::web::WebViewOptions renders;
  // Without this option the view would be refused by the scheme, as the last test shows.
  renders.render = true;
  Shown shown(renders);
  std::string report;
  shown.view.add_script_message_handler("msg", [&](const std::string& json) { report = json; });
  shown.view.load_uri(*url);
  ASSERT_TRUE(wait_until([&] { return !report.empty(); }));
  EXPECT_EQ(shown.view.title(), "rendered");
  EXPECT_NE(report.find(R"("sibling":"sibling")"), std::string::npos) << report;
  // The quotes make this match a whole JSON value, which is how the outside file's text would
  // appear under parent, escaped, link or file.
  EXPECT_EQ(report.find("\"outside\""), std::string::npos) << report;
  // The registry is shared by the whole process, so the name is given back for later tests.
  nova::web::RenderFolders::shared().remove("render-test");
}

// The scheme answers only the views made to render Nova's pages: a view for remote pages (the
// sign-in page is one) gets an error.
TEST_F(WebViewTest, AViewNotMadeToRenderGetsNothingFromTheScheme) {
  ScratchFolder scratch;
  const auto render = scratch / "Render";
  std::filesystem::create_directories(render);
  write_file(render / "index.html", "<html><head><title>rendered</title></head><body>page</body></html>");
  nova::web::install_render_scheme();
  // The folder is registered and the page exists, so a failed load can only come from the kind of
  // view that asks.
  ASSERT_TRUE(nova::web::RenderFolders::shared().add("render-refused", render));
  const auto page = nova::web::RenderFolders::shared().url_for(render / "index.html");
  ASSERT_TRUE(page);

  // Made with the default options, which leave render unset.
  Shown remote;
  std::vector<std::string> failures;
  remote.view.on_load_failed([&](const std::string& uri, const std::string&) { failures.push_back(uri); });
  remote.view.load_uri(*page);
  ASSERT_TRUE(wait_until([&] { return !failures.empty(); }));
  EXPECT_EQ(failures, std::vector<std::string>{*page});
  EXPECT_NE(remote.view.title(), "rendered");

  nova::web::RenderFolders::shared().remove("render-refused");
}

}  // namespace

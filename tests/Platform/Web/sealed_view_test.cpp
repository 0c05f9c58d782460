// A web view that shows untrusted markup: the page's own scripts never run, the program's
// scripts run in a world of their own (the only one with its message handlers), the render
// scheme's policy header binds the page, and load rules that let only some prefixes through
// block everything else before it is requested.
#include "Platform/Web/PageCall.h"
#include "Platform/Web/RenderFolders.h"
#include "Platform/Web/RenderScheme.h"
#include "Platform/Web/WebView.h"
#include "Platform/Web/WebViewGroup.h"
#include "guisupport/GuiTest.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProcessTree.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace nova::test;
using nova::web::WebView;

namespace {

// Shows pages from a scratch folder in a real web view and reads the outcome from outside: from
// scripts evaluated in the view, from messages its handlers receive, and from the requests that
// reach a loopback server. The fixture registers the folder for each test, page() writes a file
// and gives its URL, and Shown puts a view into a window and turns the view's callbacks into
// blocking calls by running the main loop. Tests start from the options sealed() makes and change
// what they are about. Handlers, user scripts and rules are set before the load they are meant to
// affect.
constexpr const char* kWorld = "sealed-test";

class SealedViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    nova::web::install_render_scheme();
    std::filesystem::create_directories(render_);
    // The registry is shared by the whole program, so the key is taken out again in TearDown,
    // before the scratch folder behind it is deleted with the fixture.
    ASSERT_TRUE(nova::web::RenderFolders::shared().add("sealed-test", render_));
  }
  void TearDown() override { nova::web::RenderFolders::shared().remove("sealed-test"); }

  static nova::web::WebViewOptions sealed(const std::string& policy = {}) {
    nova::web::WebViewOptions options;
    options.ephemeral = true;
    // Lets the render scheme answer this view; without it a load from the scheme fails, as the
    // outsider in the group test shows.
    options.render = true;
    // Stops only the scripts in the markup. Evaluated scripts and user scripts still run, which
    // the tests need to look into the page.
    options.javascript_markup = false;
    options.script_world = kWorld;
    options.render_policy = policy;
    return options;
  }

  // Holds a view in a window on screen. The load callback keeps a pointer to this object, so it
  // has to stay where it was made.
  struct Shown {
    explicit Shown(nova::web::WebViewOptions options) : view(options) {
      window.set_default_size(400, 300);
      window.set_child(view.widget());
      window.present();
      view.on_load_changed([this](nova::web::LoadEvent event) {
        if (event == nova::web::LoadEvent::finished) ++finished;
      });
    }
    // The window is declared after the view and so is destroyed first; the widget is taken out
    // beforehand so that it does not go down with the window.
    ~Shown() { window.unset_child(); }
    // The answer is JSON text: a string comes back in its quotes and a missing attribute as
    // "null". A failed script gives "error: " and the message, and no value at all means that no
    // answer came in time.
    std::optional<std::string> js(const std::string& script) {
      bool done = false;
      std::optional<std::string> value;
      view.evaluate_javascript(script, [&](std::optional<std::string> json, std::optional<std::string> failure) {
        value = failure ? std::optional<std::string>("error: " + *failure) : std::move(json);
        done = true;
      });
      wait_until([&] { return done; });
      return value;
    }
    bool load(const std::string& url) {
      // A count and not a flag, so a second load in the same view is not taken as finished because
      // of the first.
      const int before = finished;
      view.load_uri(url);
      return wait_until([&] { return finished > before; });
    }
    WebView view;
    Gtk::Window window;
    int finished = 0;
  };

  // The result of url_for is used unchecked, which relies on SetUp having registered the folder
  // the file is written to.
  std::string page(const std::string& name, const std::string& html) {
    write_file(render_ / name, html);
    return *nova::web::RenderFolders::shared().url_for(render_ / name);
  }

  // Declared before render_, whose initial value is built from it.
  ScratchFolder scratch_;
  std::filesystem::path render_ = scratch_ / "Render";
};

TEST_F(SealedViewTest, MarkupScriptsNeverRunAndOnlyOurWorldPosts) {
  LoopbackHttpServer server;
  // Counted in the server's handler, outside the main thread, hence atomic.
  std::atomic<int> hits{0};
  server.server().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("x", "text/plain");
  });
  server.start();
  // Leaves two separate traces, an attribute in the document and a request to the server, so a
  // script that ran is noticed even if one of them fails.
  const std::string payload = "document.documentElement.setAttribute('data-ran','1');"
                              "fetch('" + server.url("/ran") + "')";
  // The inline script would run while the page is parsed, and the image handler because "x" does
  // not exist in the render folder.
  const std::string url = page("markup.html", "<html><body><p id=p>text</p><script>" + payload +
                                                  "</script><img src=x onerror=\"" + payload + "\">"
                                                  "<a id=js href=\"javascript:" + payload + "\">x</a></body></html>");
  Shown shown(sealed());
  std::vector<std::string> posted;
  shown.view.add_script_message_handler("msg", [&](const std::string& json) { posted.push_back(json); });
  // Runs at document_end, when the paragraph it reads has been parsed. The message it posts is
  // what shows that the program's own scripts do run in this view.
  shown.view.add_user_script("window.webkit.messageHandlers.msg.postMessage({ready: document.getElementById('p').textContent});",
                             WebView::ScriptTime::document_end);
  ASSERT_TRUE(shown.load(url));
  ASSERT_TRUE(wait_until([&] { return !posted.empty(); }));
  EXPECT_EQ(posted.front(), R"({"ready":"text"})");
  // The attribute is missing, so neither the script nor the image handler ran, although this very
  // call did.
  EXPECT_EQ(shown.js("document.documentElement.getAttribute('data-ran')"), "null");
  // Our world sees the document, and only it has the handler.
  EXPECT_EQ(shown.js("document.getElementById('p').textContent"), "\"text\"");
  EXPECT_EQ(shown.js("typeof window.webkit.messageHandlers.msg"), "\"object\"");
  EXPECT_EQ(hits.load(), 0);
}

TEST_F(SealedViewTest, ThePolicyHeaderBindsTheRenderedPage) {
  // Markup scripts on, so that only the header can stop them.
  const std::string url = page("header.html", "<html><head><title>before</title></head><body>"
                                              "<script>document.title='ran'</script></body></html>");
  struct Case {
    const char* policy;
    const char* title;
  };
  // The same page is loaded under both policies. The empty one ends with "ran", which proves that
  // the script can run and that "before" in the other round is due to the header.
  for (const Case& c : {Case{"", "ran"}, Case{"default-src 'none'; script-src 'none'", "before"}}) {
    SCOPED_TRACE(c.policy);
    auto options = sealed(c.policy);
    options.javascript_markup = true;
    Shown shown(options);
    ASSERT_TRUE(shown.load(url));
    EXPECT_EQ(shown.js("document.title"), std::string("\"") + c.title + "\"");
  }
}

TEST_F(SealedViewTest, ViewsOfAGroupShareAProcessButNotTheirSchemeAnswersHeadersOrMessages) {
  // The title tells whether the page's script ran: it stays "before" when a policy stops it and
  // becomes "ran" otherwise.
  const std::string url = page("group.html", "<html><head><title>before</title></head><body>"
                                             "<script>document.title='ran'</script></body></html>");
  const auto group = nova::web::WebViewGroup::make_ephemeral();
  // Taken before the first view is made, so web processes left from earlier tests are not counted
  // as belonging to this group.
  const std::set<pid_t> before = web_processes_of();
  // Three views of one group: one whose answers carry a policy that stops the page's script,
  // one whose answers carry none, one the scheme does not answer.
  auto options = [&](bool render, const std::string& policy) {
    auto made = sealed(policy);
    made.javascript_markup = true;
    made.render = render;
    made.group = group;
    return made;
  };
  Shown strict(options(true, "default-src 'none'; script-src 'none'"));
  Shown open(options(true, ""));
  Shown outsider(options(false, ""));
  // The view with the strict policy loads first and the open one after it in the same process, so
  // a policy kept for the group instead of the view would show in the second title.
  ASSERT_TRUE(strict.load(url));
  ASSERT_TRUE(open.load(url));
  bool refused = false;
  // Set before the load, so that the refusal cannot be missed.
  outsider.view.on_load_failed([&](const std::string&, const std::string&) { refused = true; });
  outsider.view.load_uri(url);
  ASSERT_TRUE(wait_until([&] { return refused; }));

  EXPECT_EQ(strict.js("document.title"), "\"before\"");
  EXPECT_EQ(open.js("document.title"), "\"ran\"");
  std::set<pid_t> started;
  for (pid_t pid : web_processes_of()) {
    if (!before.contains(pid)) started.insert(pid);
  }
  // Three views, but a single new process: this is what sharing a group saves.
  EXPECT_EQ(started.size(), 1u);
  EXPECT_TRUE(outsider.view.is_ephemeral());

  // A handler's name in one view does not hear the other's page.
  std::vector<std::string> heard_strict;
  std::vector<std::string> heard_open;
  strict.view.add_script_message_handler("note", [&](const std::string& body) { heard_strict.push_back(body); });
  open.view.add_script_message_handler("note", [&](const std::string& body) { heard_open.push_back(body); });
  // The trailing 1 gives the evaluation a plain value to answer with, whatever postMessage
  // returns.
  open.js("window.webkit.messageHandlers.note.postMessage('open'); 1");
  strict.js("window.webkit.messageHandlers.note.postMessage('strict'); 1");
  // Waits for both messages, so the exact lists below also show that neither view received the
  // other's.
  ASSERT_TRUE(wait_until([&] { return !heard_strict.empty() && !heard_open.empty(); }));
  EXPECT_EQ(heard_strict, std::vector<std::string>{"\"strict\""});
  EXPECT_EQ(heard_open, std::vector<std::string>{"\"open\""});
}

TEST_F(SealedViewTest, RulesThatLetPrefixesThroughBlockEverythingElse) {
  LoopbackHttpServer server;
  // Guards paths, which the server's handler fills on its own thread while the test clears and
  // reads it.
  std::mutex mutex;
  std::vector<std::string> paths;
  server.server().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    paths.push_back(req.path);
    res.set_content("GIF89a", "image/gif");
  });
  server.start();
  const std::string url = page("rules.html", "<html><body><img src=\"" + server.url("/image.gif") +
                                                 "\"><link rel=stylesheet href=\"" + server.url("/sheet.css") +
                                                 "\"></body></html>");
  for (bool images : {false, true}) {
    SCOPED_TRACE(images);
    {
      std::lock_guard lock(mutex);
      paths.clear();
    }
    Shown shown(sealed());
    nova::web::LoadRules rules;
    // The page itself comes through the render scheme, so "nova-render:" has to be let through
    // even in the round where the server must stay untouched.
    rules.only = std::vector<nova::web::LoadRules::Pass>{{"nova-render:", false}, {"data:", true}};
    // Lets the image through but not the stylesheet, although both come from the same server; the
    // count below depends on this difference.
    if (images) rules.only->push_back({"http:", true});
    // Set twice, as a view showing page after page does: the second replaces the first.
    shown.view.set_load_rules(rules);
    ASSERT_TRUE(shown.load(url));
    shown.view.set_load_rules(rules);
    ASSERT_TRUE(shown.load(url));
    // The image is requested (or not) while the page loads; the page has finished by then. The
    // second load may take the image from the cache.
    EXPECT_EQ(shown.js("document.images[0].complete"), "true");
    std::lock_guard lock(mutex);
    if (images) {
      ASSERT_FALSE(paths.empty());
      // Each recorded request must be the image, whether the cache left one or two of them. A
      // sheet would break the balance: with "/image.gif" and "/sheet.css" the count is 1 against a
      // size of 2.
      EXPECT_EQ(std::count(paths.begin(), paths.end(), "/image.gif"), static_cast<long>(paths.size())) << "never the sheet";
    } else {
      // Nothing may have reached the server, so blocked loads are stopped before the request and
      // not merely thrown away afterwards.
      EXPECT_EQ(paths, std::vector<std::string>{});
    }
  }
}

TEST_F(SealedViewTest, PageCallsReachOurWorldLater) {
  const std::string url = page("call.html", "<html><body>call</body></html>");
  Shown shown(sealed());
  // Undoes the page-call form: base64 to JSON text, JSON to an object, then its field. Defined at
  // document_start so that the functions exist before any call arrives.
  shown.view.add_user_script("function vlm_echo(b64) { return JSON.parse(atob(b64)).text; }"
                             "function vlm_none() { return 'none'; }",
                             WebView::ScriptTime::document_start);
  ASSERT_TRUE(shown.load(url));
  // Needs no lock, since the callbacks run on the main thread even for the call made by the
  // worker.
  std::vector<std::string> answers;
  shown.view.js_call("vlm_echo", nlohmann::json{{"text", "it's"}},
                     [&](std::optional<std::string> json, std::optional<std::string>) { answers.push_back(json.value_or("-")); });
  // Without an argument the function is called bare, so it must not expect one.
  shown.view.js_call("vlm_none", std::nullopt,
                     [&](std::optional<std::string> json, std::optional<std::string>) { answers.push_back(json.value_or("-")); });
  // The main loop has not turned since the calls, so an answer here would mean that a callback ran
  // inside js_call, where callers do not expect it.
  EXPECT_TRUE(answers.empty()) << "evaluated later, never inside the call";
  ASSERT_TRUE(wait_until([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers, (std::vector<std::string>{"\"it's\"", "\"none\""}));

  // From another thread: evaluated on the main thread, answered there.
  std::thread caller([&] {
    shown.view.js_call("vlm_echo", nlohmann::json{{"text", "from a worker"}},
                       [&](std::optional<std::string> json, std::optional<std::string>) { answers.push_back(json.value_or("-")); });
  });
  // The main thread is blocked in join and cannot evaluate anything, so js_call has to return
  // without waiting for the answer; otherwise both threads would hang here.
  caller.join();
  ASSERT_TRUE(wait_until([&] { return answers.size() == 3; }));
  EXPECT_EQ(answers.back(), "\"from a worker\"");
  // An argument that JSON cannot carry throws at the call itself, so the caller learns of it
  // directly and not through the callback.
  EXPECT_THROW(shown.view.js_call("vlm_echo", nlohmann::json{{"text", std::string("\xff")}}), nova::web::PageCallError);
}

}  // namespace

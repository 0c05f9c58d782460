// The Support pane: the page of the setting, served on 127.0.0.1, and its file inputs answered
// by a scripted chooser.
#include "Platform/System/UserDefaults.h"
#include "Platform/UI/UriLauncher.h"
#include "Platform/Web/WebView.h"
#include "Preferences/Panes/VLMPrefSupportViewController.h"
#include "Preferences/Panes/VLMSupportPage.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"
#include "guisupport/GuiTest.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProcessTree.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <atomic>
#include <fstream>
#include <set>

using namespace nova::test;

namespace {

// AWAY is a placeholder the server fills in for each request. The change counter belongs to the
// page and not to an input, so state('first') also moves on when the second input changes.
const char* const support_html = R"(<!doctype html>
<html><head><title>Support</title></head><body>
<input type="file" id="first"><input type="file" id="second">
<a id="away" href="AWAY">Elsewhere</a><a id="here" href="/support?page=2">Page 2</a>
<script>
  window.changes = 0;
  for (const input of document.querySelectorAll('input'))
    input.addEventListener('change', () => { window.changes++; });
  function state(id) {
    const files = document.getElementById(id).files;
    return [files.length, files.length ? files[0].name : '', window.changes];
  }
</script></body></html>)";

// Two local servers play the pane's own site and a foreign one. A test stores the address, shows
// the pane and then drives the page by script. File questions are parked in waiting until answer
// is called, so a test decides when, and whether, the pane hears back.
class SupportPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    other.server().Get("/elsewhere", [this](const httplib::Request&, httplib::Response& response) {
      // Handlers run on the server's thread while the test reads the count on its own, hence the
      // atomic.
      ++other_requests;
      response.set_content("<title>Elsewhere</title>", "text/html");
    });
    other.start();
    server.server().Get("/support", [this](const httplib::Request&, httplib::Response& response) {
      std::string page = support_html;
      // The address is looked up when the page is requested, after the other server has started.
      // The search is case-sensitive, so it finds the link's target and not the id "away".
      page.replace(page.find("AWAY"), 4, other.url("/elsewhere"));
      response.set_content(page, "text/html");
    });
    server.start();
    for (const char* name : {"first.txt", "second.txt"}) std::ofstream(folder / name) << name;
  }
  void TearDown() override {
    // Tests that close the window themselves leave this pointer null.
    if (window) {
      window->unset_child();
      window->destroy();
    }
    pane.reset();
    nova::UserDefaults::standard().remove(VLMSupportPage::url_key);
    // The link test's launcher refers to a vector local to that test, so it must not stay
    // installed.
    nova::ui::set_uri_launcher({});
    server.stop();
    other.stop();
  }

  // A pane whose chooser keeps each question until the test answers it.
  void show_pane() {
    pane = std::make_shared<VLMPrefSupportViewController>();
    // Replaced before the view goes into a window, so no real dialog can open during a test.
    pane->choose_files = [this](const nova::ui::FileChooserOptions& options, Gtk::Window*,
                                nova::ui::FileChooserCompletion completion) {
      asked.push_back(options);
      waiting = std::move(completion);
    };
    pane->view().set_size_request(500, 600);
    window = std::make_unique<Gtk::Window>();
    window->set_child(pane->view());
    window->present();
    ASSERT_TRUE(wait_until([&] { return pane->view().get_mapped(); }));
  }

  // The script's value as JSON, waiting for it.
  std::string evaluate(const std::string& script) {
    std::optional<std::string> result;
    pane->support_web_view().evaluate_javascript(script, [&](std::optional<std::string> json, std::optional<std::string> error) {
      // A script error becomes text, which then fails the caller's comparison visibly.
      result = json ? *json : "error: " + error.value_or("");
    });
    EXPECT_TRUE(wait_until([&] { return result.has_value(); }));
    return result.value_or("");
  }
  // [files in the input, the first one's name, change events of the page so far].
  std::string state(const char* input) {
    return evaluate(std::string("state('") + input + "')");
  }
  // Opens the input's chooser as a click would and waits for the question.
  void open_chooser(const char* input) {
    // Counting from here makes the wait ask for a new question; an earlier one does not satisfy
    // it.
    const std::size_t before = asked.size();
    // click() returns undefined, so the trailing 1 gives the evaluation a value to hand back.
    evaluate(std::string("document.getElementById('") + input + "').click(); 1");
    ASSERT_TRUE(wait_until([&] { return asked.size() == before + 1 && waiting; })) << input;
  }
  void answer(std::vector<std::string> paths) {
    // The completion is moved out and waiting cleared before the call, so a question raised during
    // the call is kept and not wiped afterwards.
    auto completion = std::move(waiting);
    waiting = nullptr;
    completion(std::move(paths));
  }

  LoopbackHttpServer server;
  LoopbackHttpServer other;  // another site: another port of this machine
  std::atomic<int> other_requests{0};
  ScratchFolder folder;
  std::shared_ptr<VLMPrefSupportViewController> pane;
  std::unique_ptr<Gtk::Window> window;
  std::vector<nova::ui::FileChooserOptions> asked;
  nova::ui::FileChooserCompletion waiting;
};

TEST_F(SupportPaneTest, ThePageLoadsAndEachFileInputTakesOneChosenFileOrNone) {
  nova::UserDefaults::standard().set_string(VLMSupportPage::url_key, server.url("/support"));
  show_pane();
  ASSERT_TRUE(wait_until([&] { return pane->support_web_view().title() == "Support"; }));
  EXPECT_EQ(pane->page_url(), server.url("/support"));
  EXPECT_TRUE(pane->support_web_view().is_ephemeral());

  // Two paths come back; the page gets the first one only.
  open_chooser("first");
  EXPECT_EQ(asked.back().action, nova::ui::FileChooserOptions::Action::open);
  // The page's inputs carry no multiple attribute, and the question has to say so.
  EXPECT_FALSE(asked.back().multiple);
  answer({(folder / "first.txt").string(), (folder / "second.txt").string()});
  // One file, its name without the folder, and one change event. The page takes the file
  // asynchronously, so its state is polled.
  EXPECT_TRUE(wait_until([&] { return state("first") == R"([1,"first.txt",1])"; }))
      << state("first");

  // Cancelled, the input stays empty; the page stays usable and the next choice comes through.
  open_chooser("second");
  // An empty list stands for a cancelled dialog. The counter stays at 1 below because no change
  // event is raised.
  answer({});
  EXPECT_EQ(state("second"), R"([0,"",1])");
  open_chooser("second");
  answer({(folder / "second.txt").string()});
  EXPECT_TRUE(wait_until([&] { return state("second") == R"([1,"second.txt",2])"; }))
      << state("second");
  // The first input keeps its file; its last number is 2 only because the counter is shared.
  EXPECT_EQ(state("first"), R"([1,"first.txt",2])");
}

TEST_F(SupportPaneTest, ALinkToAnotherSiteOpensInTheBrowserAndOneOfTheSiteOpensInThePane) {
  std::vector<std::string> launched;
  nova::ui::set_uri_launcher([&](const std::string& uri) {
    launched.push_back(uri);
    // True tells the caller that the address was taken care of.
    return true;
  });
  nova::UserDefaults::standard().set_string(VLMSupportPage::url_key, server.url("/support"));
  show_pane();
  ASSERT_TRUE(wait_until([&] { return pane->support_web_view().title() == "Support"; }));
  evaluate("document.getElementById('away').click(); 1");
  ASSERT_TRUE(wait_until([&] { return !launched.empty(); }));
  EXPECT_EQ(launched, std::vector<std::string>{other.url("/elsewhere")});
  // No request at the other server shows that the pane did not load the link itself besides
  // handing it on.
  EXPECT_EQ(other_requests.load(), 0);
  EXPECT_EQ(pane->support_web_view().uri(), server.url("/support"));

  evaluate("document.getElementById('here').click(); 1");
  ASSERT_TRUE(wait_until([&] {
    // The second page has the same title as the first, so the address and the end of loading have
    // to tell them apart.
    return pane->support_web_view().uri() == server.url("/support?page=2") && !pane->support_web_view().is_loading();
  }));
  EXPECT_EQ(launched.size(), 1u);
  EXPECT_EQ(other_requests.load(), 0);
}

TEST_F(SupportPaneTest, AQuestionStillOpenWhenThePaneGoesGetsNoFile) {
  nova::UserDefaults::standard().set_string(VLMSupportPage::url_key, server.url("/support"));
  show_pane();
  ASSERT_TRUE(wait_until([&] { return pane->support_web_view().title() == "Support"; }));
  open_chooser("first");
  window->unset_child();
  window->destroy();
  window.reset();
  // The completion is still held in waiting when the pane goes, so it must not rely on the pane
  // being alive.
  pane.reset();
  answer({(folder / "first.txt").string()});  // a late answer reaches nothing
}

TEST_F(SupportPaneTest, TheMenuCommandShowsThePaneInAWindowOfItsOwn) {
  nova::UserDefaults::standard().set_string(VLMSupportPage::url_key, server.url("/support"));
  ASSERT_EQ(VLMSupportPage::configured_url(), server.url("/support"));
  // This window is not the fixture's: pane and window stay null and TearDown passes over them, so
  // the test dismisses it itself.
  auto shown = VLMPrefSupportViewController::show_window();
  Gtk::Window* window_of_its_own = shown->window();
  ASSERT_NE(window_of_its_own, nullptr);
  EXPECT_EQ(window_of_its_own->get_title(), "Support");
  int width = 0, height = 0;
  window_of_its_own->get_default_size(width, height);
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(500, 600));
  EXPECT_TRUE(wait_until([&] { return shown->support_web_view().title() == "Support"; }));
  bool dismissed = false;
  VLMPresenterUtility::dismiss(shown, [&] { dismissed = true; });
  // The callback writes to a local variable, so the test stays until it has run.
  EXPECT_TRUE(wait_until([&] { return dismissed; }));
}

// The pane's page runs in a web process of its own session; closing the window leaves nothing
// of it running.
TEST_F(SupportPaneTest, ClosingTheWindowEndsThePagesWebProcess) {
  nova::UserDefaults::standard().set_string(VLMSupportPage::url_key, server.url("/support"));
  // Web processes of earlier tests may still be there; only those that appear after this point are
  // counted as the page's.
  const std::set<pid_t> before = web_processes_of();
  std::weak_ptr<VLMPrefSupportViewController> gone;
  std::set<pid_t> started;
  {
    auto shown = VLMPrefSupportViewController::show_window();
    // A weak reference watches the pane without keeping it alive. The strong one ends with this
    // block, so after that the pane can only be held by something else.
    gone = shown;
    ASSERT_TRUE(wait_until([&] { return shown->support_web_view().title() == "Support"; }));
    for (pid_t pid : web_processes_of()) {
      if (!before.contains(pid)) started.insert(pid);
    }
    // With an empty set the last check would pass without having looked at any process.
    ASSERT_FALSE(started.empty());
    shown->window()->close();  // as the window's close button does
  }
  ASSERT_TRUE(wait_until([&] { return gone.expired(); })) << "the closed window's pane is kept";
  EXPECT_TRUE(wait_until([&] {
    for (pid_t pid : started) {
      if (process_alive(pid)) return false;
    }
    return true;
  })) << "the page's web process outlives its window";
}

TEST_F(SupportPaneTest, WithoutAUsableAddressNothingLoads) {
  for (const char* setting : {"", "http://example.com/support", "file:///etc/hostname"}) {
    SCOPED_TRACE(setting);
    // An empty setting is removed from the defaults, not stored.
    if (*setting) {
      nova::UserDefaults::standard().set_string(VLMSupportPage::url_key, setting);
    } else {
      nova::UserDefaults::standard().remove(VLMSupportPage::url_key);
    }
    show_pane();
    // That nothing loads cannot be waited for, so two drawn frames give a wrongly started load the
    // time to show itself.
    ASSERT_TRUE(wait_frames(pane->view(), 2));
    EXPECT_FALSE(pane->page_url());
    EXPECT_FALSE(pane->support_web_view().is_loading());
    EXPECT_EQ(pane->support_web_view().uri(), "");
    window->unset_child();
    window->destroy();
    // Each round ends without a window, so the next show_pane starts afresh and TearDown finds
    // nothing left to close.
    window.reset();
  }
}

}  // namespace

// The viewer's page views on a display: remote images only where the render allows them, page
// calls, links that leave only when really clicked, the context menu, the script world, and the
// two dumps of a page as the interface dispatcher asks for them.
#include "App/Interface/VLMInterface.h"
#include "Core/Config/VLMConfig.h"
#include "PageViewFixture.h"
#include "Platform/Web/PageCall.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Viewer/Page/VLMDetailNavigationPolicy.h"
#include "Viewer/Render/VLMSingleMessageiOsDetailOperation.h"
#include "Viewer/Render/VLMThreadMacWebDetailDataOperation.h"
#include "guisupport/XInput.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <webkit/webkit.h>

#include <algorithm>

using nova::data::Transaction;

namespace {

class PageViewsTest : public VLMPageViewFixture {
 protected:
  // A thread of `count` messages with the body `html`; its page.
  std::filesystem::path thread_page(const std::string& html, int count, std::int64_t remote) {
    VLMThreadMacWebDetailDataOperation op;
    op.load_remote_images = remote;
    stack->perform_sync([&](Transaction& t) {
      VLMAccount account = make_account(t);
      VLMFolder inbox = make_folder(t, account, folder_type::inbox, "INBOX");
      VLMThread thread = make_thread(t, account, count, {inbox});
      std::vector<VLMMessage> messages = VLMThreadUtility::get_sorted_messages(thread, true);
      for (const VLMMessage& m : messages) m.set_html(html);
      newest = VLMShadowRef<VLMMessage>(messages.back());
      op.threads = {VLMShadowRef<VLMThread>(thread)};
      op.current_folder = VLMShadowRef<VLMFolder>(inbox);
    });
    auto result = stack->perform_sync([&](Transaction& t) { return op.render_threads(op.threads, t); });
    EXPECT_TRUE(result->url) << (result->error ? result->error->text() : "");
    return result->url.value_or("");
  }
  // A page of our own making in the render folder (for markup no render would let through).
  std::filesystem::path own_page(const std::string& name, const std::string& body) {
    const auto page = render() / name / "body.html";
    std::filesystem::create_directories(page.parent_path());
    nova::test::write_file(page, "<!DOCTYPE html><html><head><meta charset=utf-8></head><body style='margin:0'>" + body +
                                     "</body></html>");
    return page;
  }
  // The centre of our element `id` in the view.
  std::pair<double, double> centre_of(const std::string& id) {
    const auto rect = nlohmann::json::parse(js("(() => { const r = document.getElementById('" + id +
                                               "').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()"));
    return {rect[0].get<double>(), rect[1].get<double>()};
  }

  VLMShadowRef<VLMMessage> newest;
};

TEST_P(PageViewsTest, RemoteImagesLoadOnlyWhereTheRenderAllowsThem) {
  const std::string html = "<p>Kept: a remote image.</p><img src=\"" + server.url("/remote.gif") + "\" width=20 height=20>";
  struct Case {
    const char* what;
    std::int64_t render;  // the render's remote-image setting
    bool spam;            // rendered as a single message of the spam folder
    bool view;            // what the view is told
    std::size_t requests;
  };
  const Case cases[] = {
      {"not allowed", 0, false, false, 0},
      {"allowed", 1, false, true, 1},
      {"in spam, the view allowing it", 1, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::path page = thread_page(html, 1, c.render);
    if (c.spam) {
      VLMSingleMessageiOsDetailOperation op;
      op.message = newest;
      op.selected_folder_type = static_cast<std::int16_t>(folder_type::spam);
      page = stack->perform_sync([&](Transaction& t) { return op.render_message(t); })->url.value_or("");
    }
    const std::size_t before = requests().size();
    ASSERT_TRUE(show(page, c.view));
    ASSERT_TRUE(images_settled());
    if (c.requests > 0) {
      ASSERT_TRUE(nova::test::wait_until([&] { return requests().size() > before; }));
    }
    EXPECT_EQ(requests().size() - before, c.requests);
  }
}

TEST_P(PageViewsTest, PageCallsRunOurPageFunctions) {
  ASSERT_TRUE(show(thread_page("<p>body</p>", 5, 0), false));
  EXPECT_EQ(js("document.getElementById('vlm_thread_expander').getAttribute('data-vlm-show')"), "\"1\"");
  bool called = false;
  view->js_call("vlm_hide_thread_expander", std::nullopt, [&](std::optional<std::string>, std::optional<std::string>) { called = true; });
  ASSERT_TRUE(nova::test::wait_until([&] { return called; }));
  EXPECT_EQ(js("document.getElementById('vlm_thread_expander').getAttribute('data-vlm-show')"), "\"0\"");

  // A function the page lacks answers with an error, which reads as false.
  std::optional<bool> answer;
  std::optional<std::string> failure;
  view->js_call("vlm_no_such_function", std::nullopt, [&](std::optional<std::string> json, std::optional<std::string> error) {
    nova::web::js_result_to_bool(json, error, [&](bool value, std::optional<std::string> e) {
      answer = value;
      failure = std::move(e);
    });
  });
  ASSERT_TRUE(nova::test::wait_until([&] { return answer.has_value(); }));
  EXPECT_FALSE(*answer);
  EXPECT_TRUE(failure);

  // A function's argument arrives whole, whatever its characters.
  const std::string labels = "<span class=\"vlm_label\">é \"quoted\" \\ 'single'</span>";
  bool done = false;
  view->js_call("vlm_updated_label_thread", nlohmann::json{{"labels", labels}},
                [&](std::optional<std::string>, std::optional<std::string>) { done = true; });
  ASSERT_TRUE(nova::test::wait_until([&] { return done; }));
  EXPECT_EQ(nlohmann::json::parse(js("document.getElementById('vlm_labels').innerHTML")).get<std::string>(),
            "<span class=\"vlm_label\">é \"quoted\" \\ 'single'</span>");

  // The functions that take an argument, each on the newest message's block.
  std::string page_id;
  stack->perform_sync([&](Transaction& t) { page_id = newest.in(t).zguid(); });
  std::replace(page_id.begin(), page_id.end(), '-', '_');
  const std::string block = "Array.from(document.querySelectorAll('article.vlm_message')).pop()";
  struct Call {
    const char* function;
    nlohmann::json argument;
    std::string check;
    std::string expected;
  };
  const std::vector<Call> calls = {
      {"vlm_set_icon", {{"icon_path", "../Icons/ann.png"}, {"message_zguid", page_id}},
       block + ".querySelector('.vlm_avatar').style.backgroundImage.includes('../Icons/ann.png')", "true"},
      {"vlm_set_icon", {{"icon_path", "https://tracker.example/a.png"}, {"message_zguid", page_id}},
       block + ".querySelector('.vlm_avatar').style.backgroundImage.includes('tracker')", "false"},
      {"vlm_updated_thread", {{page_id, {{"starred", 1}, {"unread", 0}}}},
       block + ".getAttribute('data-vlm-starred') + " + block + ".getAttribute('data-vlm-unread')", "\"10\""},
      {"vlm_inject_expand_thread", {{"html", "<article class='vlm_message' data-vlm-message='hidden-1'></article>"}, {"wait", 300}},
       "document.getElementById('vlm_hidden_messages').children.length", "1"},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.function);
    bool answered = false;
    view->js_call(call.function, call.argument, [&](std::optional<std::string>, std::optional<std::string>) { answered = true; });
    ASSERT_TRUE(nova::test::wait_until([&] { return answered; }));
    EXPECT_EQ(js(call.check), call.expected);
  }
  EXPECT_EQ(recorder->commands.back(), (nlohmann::json{{"vlm_load_icon", "hidden_1"}})) << "an injected block asks for its avatar";
}

TEST_P(PageViewsTest, TheAppearanceClearsOrWhitensTheBackground) {
  for (bool dark : {true, false, true}) {
    VLMDetailWebViewMaker::apply_web_view_appearance(*view, dark);
    GdkRGBA color{};
    webkit_web_view_get_background_color(view->native(), &color);
    EXPECT_EQ(color.alpha, dark ? 0.0f : 1.0f) << dark;
    if (!dark) {
      EXPECT_EQ(color.red + color.green + color.blue, 3.0f);
    }
  }
}

TEST_P(PageViewsTest, OnlyOurWorldHasTheMessageHandlers) {
  ASSERT_TRUE(show(thread_page("<p>body</p>", 1, 0), false));
  EXPECT_EQ(js("typeof window.webkit.messageHandlers.msg + ' ' + typeof window.webkit.messageHandlers.log"),
            "\"object object\"");
  // The page's own world: no handler to post to.
  bool done = false;
  std::string page_world;
  struct Result {
    bool* done;
    std::string* value;
  } result{&done, &page_world};
  webkit_web_view_evaluate_javascript(
      view->native(), "String(!!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.msg))",
      -1, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* async, gpointer data) {
        auto* r = static_cast<Result*>(data);
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), async, nullptr);
        if (value) {
          char* text = jsc_value_to_string(value);
          *r->value = text ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        *r->done = true;
      },
      &result);
  ASSERT_TRUE(nova::test::wait_until([&] { return done; }));
  EXPECT_EQ(page_world, "false");

  // Our world's log messages reach the log, the error first.
  nova::test::LogCapture log;
  js("window.webkit.messageHandlers.log.postMessage({log: 'trace', err: 'broken'}); "
     "window.webkit.messageHandlers.msg.postMessage(['not a dict']); true");
  ASSERT_TRUE(nova::test::wait_until([&] { return log.text().find("WK msg not a dict") != std::string::npos; }));
  const std::string text = log.text();
  ASSERT_NE(text.find("WK err broken"), std::string::npos);
  EXPECT_LT(text.find("WK err broken"), text.find("WK log trace"));
}

TEST_P(PageViewsTest, LinksLeaveThePageOnlyWhenTheUserClicksThem) {
  // The policy's answers, as the view asks for them.
  std::vector<std::pair<nova::web::NavigationRequest, nova::web::NavigationDecision>> asked;
  VLMDetailWKWebView* raw = view.get();
  view->set_navigation_policy([&, raw](const nova::web::NavigationRequest& request) {
    auto decision = VLMDetailNavigationPolicy::decide(request, raw->page_url(), recorder.get());
    asked.emplace_back(request, decision);
    return decision;
  });
  struct Link {
    const char* id;
    std::string href;
    bool blank;
    std::vector<std::string> links;
    std::vector<std::string> mailtos;
    std::size_t exports = 0;
  };
  // A message with an attachment for the attachment link to find.
  thread_page("<p>attachment</p>", 1, 0);
  std::string attachment_zguid;
  stack->perform_sync([&](Transaction& t) {
    attachment_zguid = add_attachment(t, newest.in(t), "report.pdf", 1, std::string("pdf")).zguid();
  });
  const std::optional<std::string> saved_temp = VLMConfig::shared().app_custom_temp_path;
  VLMConfig::shared().app_custom_temp_path = (folder.path() / "tmp").string();
  const std::string web = server.url("/clicked");
  const std::vector<Link> links = {
      {"https", "https://example.org/page", false, {"https://example.org/page"}, {}},
      {"http", web, false, {web}, {}},
      {"mailto", "mailto:ann@example.org", false, {}, {"mailto:ann@example.org"}},
      {"blank", web + "?blank", true, {web + "?blank"}, {}},
      {"javascript", "javascript:document.title='ran'", false, {}, {}},
      {"file", "file:///etc/passwd", false, {}, {}},
      {"data", "data:text/html,<p>page</p>", false, {}, {}},
      {"unknown", "x-unknown://thing", false, {}, {}},
      {"unknown_attachment", "novaattachment://" + nova::web::base64_encode("no-such-attachment"), false, {}, {}},
      {"attachment", "novaattachment://" + nova::web::base64_encode(attachment_zguid), false, {}, {}, 1},
  };
  std::string body = "<a id='sentinel' href='https://example.org/sentinel' style='display:block;height:40px'>sentinel</a>";
  for (const Link& link : links) {
    body += std::string("<a id='") + link.id + "' href=\"" + link.href + "\" ping=\"" + server.url("/ping") + "\"" +
            (link.blank ? " target=_blank" : "") + " style='display:block;height:40px'>" + link.id + "</a>";
  }
  ASSERT_TRUE(show(own_page("links", body), false));
  const auto [sentinel_x, sentinel_y] = centre_of("sentinel");
  for (const Link& link : links) {
    SCOPED_TRACE(link.id);
    recorder->links.clear();
    recorder->mailtos.clear();
    const std::size_t before = asked.size();
    const auto [x, y] = centre_of(link.id);
    ASSERT_TRUE(nova::test::click_at(view->widget(), x, y));
    // The questions come in order: once the sentinel's is there, the link's came before it.
    ASSERT_TRUE(nova::test::click_at(view->widget(), sentinel_x, sentinel_y));
    ASSERT_TRUE(nova::test::wait_until([&] {
      return asked.size() > before && asked.back().first.url == std::string("https://example.org/sentinel");
    }));
    for (std::size_t i = before; i + 1 < asked.size(); ++i) {
      EXPECT_TRUE(asked[i].first.user_gesture);
      EXPECT_EQ(asked[i].second, nova::web::NavigationDecision::cancel);
    }
    ASSERT_FALSE(recorder->links.empty());
    EXPECT_EQ(recorder->links.back(), "https://example.org/sentinel");
    recorder->links.pop_back();
    EXPECT_EQ(recorder->links, link.links);
    EXPECT_EQ(recorder->mailtos, link.mailtos);
    EXPECT_EQ(recorder->exports.size(), link.exports);
    if (link.exports > 0) {
      // WebKit keeps the link as written: the base64's capitals survive in the host.
      EXPECT_EQ(asked[before].first.url, link.href);
      EXPECT_EQ(recorder->exports.back().first.id(), newest.id());
    }
    recorder->exports.clear();
    EXPECT_EQ(view->uri(), view->page_url());
  }

  // A meta refresh and a script's navigation are no clicks.
  recorder->links.clear();
  asked.clear();
  ASSERT_TRUE(show(own_page("refresh", "<meta http-equiv=refresh content=\"0;url=" + server.url("/refresh") + "\">refresh"), false));
  ASSERT_TRUE(nova::test::wait_until([&] {
    return std::any_of(asked.begin(), asked.end(), [](const auto& a) { return a.first.url && a.first.url->find("/refresh") != std::string::npos; });
  }));
  js("location.href = '" + server.url("/script") + "'; true");
  ASSERT_TRUE(nova::test::wait_until([&] {
    return std::any_of(asked.begin(), asked.end(), [](const auto& a) { return a.first.url && a.first.url->find("/script") != std::string::npos; });
  }));
  for (const auto& [request, decision] : asked) {
    if (request.url && request.url->rfind("http:", 0) == 0) {
      EXPECT_EQ(decision, nova::web::NavigationDecision::cancel);
    }
  }
  EXPECT_TRUE(recorder->links.empty());
  EXPECT_EQ(requests(), std::vector<std::string>{}) << "no page, ping or refresh reached the server";
  VLMConfig::shared().app_custom_temp_path = saved_temp;
}

TEST_P(PageViewsTest, TheContextMenuKeepsNoNavigationItems) {
  ASSERT_TRUE(show(own_page("menu", "<a id=link href='https://example.org/'><img id=image src='data:image/gif;base64,"
                                    "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==' width=200 height=100></a>"),
                   false));
  std::vector<WebKitContextMenuAction> shown;
  bool opened = false;
  struct Seen {
    std::vector<WebKitContextMenuAction>* actions;
    bool* opened;
  } seen{&shown, &opened};
  // After the view's own handler: what would be shown. The menu itself is not opened.
  const gulong id = g_signal_connect(view->native(), "context-menu",
                                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer data) {
                                       auto* s = static_cast<Seen*>(data);
                                       for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
                                         s->actions->push_back(webkit_context_menu_item_get_stock_action(
                                             static_cast<WebKitContextMenuItem*>(item->data)));
                                       }
                                       *s->opened = true;
                                       return TRUE;
                                     }),
                                     &seen);
  const auto [x, y] = centre_of("image");
  ASSERT_TRUE(nova::test::click_at(view->widget(), x, y, 3));
  ASSERT_TRUE(nova::test::wait_until([&] { return opened; }));
  g_signal_handler_disconnect(view->native(), id);
  EXPECT_FALSE(shown.empty()) << "a link on an image offers something";
  for (WebKitContextMenuAction gone :
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
        WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD}) {
    EXPECT_EQ(std::count(shown.begin(), shown.end(), gone), 0) << gone;
  }
}

TEST_P(PageViewsTest, OurControlsPostCommandsAndMailThatImitatesThemDoesNot) {
  // A message block as the templates write it, whose content imitates our controls.
  const std::string zguid = "0190c7a2-5b1e-7c3d-8e4f-1a2b3c4d5e6f";
  ASSERT_TRUE(show(own_page("controls",
                            "<article class='vlm_message' data-vlm-message='" + zguid + "' data-vlm-visible='true'>"
                            "<button id=star class='vlm_button vlm_star' data-vlm-command='vlm_star' data-vlm-message='" +
                                zguid + "' style='width:80px;height:40px'>star</button>"
                            "<div class='vlm_message_content'>"
                            "<button id=fake data-vlm-command='vlm_multi_select_trash' style='width:80px;height:40px'>trash</button>"
                            "<div class='vlm_message_content'><span id=nested data-vlm-command='vlm_star' data-vlm-message='x'"
                            " style='display:block;height:40px'>nested</span></div></div></article>"),
                   false));
  EXPECT_EQ(recorder->count_of("vlm_load_icon"), 1u) << "asked for the block's avatar once";
  for (const char* id : {"fake", "nested", "star"}) {
    const auto [x, y] = centre_of(id);
    ASSERT_TRUE(nova::test::click_at(view->widget(), x, y)) << id;
  }
  ASSERT_TRUE(nova::test::wait_until([&] { return recorder->count_of("vlm_star") > 0; }));
  EXPECT_EQ(recorder->count_of("vlm_multi_select_trash"), 0u);
  ASSERT_EQ(recorder->count_of("vlm_star"), 1u);
  std::string page_id = zguid;
  std::replace(page_id.begin(), page_id.end(), '-', '_');
  EXPECT_EQ(recorder->commands.back(), (nlohmann::json{{"vlm_star", page_id}}));
}

// The viewer as the interface dispatcher sees it, until the viewer controller is built: it
// shows one page view.
class StandInViewer : public VLMBodyViewControllerProtocol {
 public:
  explicit StandInViewer(VLMDetailWKWebView* view) : view_(view) {}
  void js_expand_thread(bool) override {}
  void js_show_quote() override {}
  void js_toggle_header() override {}
  void js_select_message(int) override {}
  void fetch_detail_thread_attachments_op(const VLMShadowRef<VLMThread>&) override {}
  void reveal_render_in_finder() override {}
  VLMShadowRef<VLMThread> last_thread() override { return {}; }
  VLMShadowRef<VLMMessage> selected_messagex() override { return {}; }
  VLMDetailWebViewProtocol* my_web_view_current() override { return view_; }

 private:
  VLMDetailWKWebView* view_;
};

TEST_P(PageViewsTest, TheDumpsGoToDownloadsAndAreShown) {
  nova::test::ScopedEnvironment environment;
  const auto downloads = folder.path() / "Downloads";
  std::filesystem::create_directories(downloads);
  environment.set("XDG_DOWNLOAD_DIR", downloads.string());
  std::vector<std::filesystem::path> revealed;
  view->reveal = [&](const std::filesystem::path& file) { revealed.push_back(file); };

  ASSERT_TRUE(show(thread_page("<p id=marker>the content of the message</p>", 1, 0), false));
  std::string zguid;
  stack->perform_sync([&](Transaction& t) { zguid = newest.in(t).zguid(); });
  ASSERT_NE(zguid.find('-'), std::string::npos);
  std::string page_id = zguid;
  std::replace(page_id.begin(), page_id.end(), '-', '_');
  // Which message the page is asked for.
  js("const content = window.vlm_message_content;"
     "window.vlm_message_content = (id) => { window.asked_for = id; return content(id); }; true");
  VLMInterface ui;
  ui.body_delegate = std::make_shared<StandInViewer>(view.get());
  auto request = [&](vlm_action_type type) {
    auto info = std::make_shared<VLMRunActionInfo>(VLMShadowRef<VLMFolder>());
    info->action_type = type;
    info->messages = std::vector<VLMShadowRef<VLMMessage>>{newest};
    return info;
  };

  ui.run(request(vlm_action_type::show_message_render_content));
  ASSERT_TRUE(nova::test::wait_until([&] { return revealed.size() == 1; }));
  EXPECT_EQ(revealed[0], downloads / "nova_content.html");
  EXPECT_EQ(js("window.asked_for"), "\"" + page_id + "\"");
  const std::string content = nova::test::read_file(downloads / "nova_content.html");
  EXPECT_NE(content.find("the content of the message"), std::string::npos) << content;
  EXPECT_EQ(content.find("vlm_thread_header"), std::string::npos) << "the message's content only";

  ui.run(request(vlm_action_type::show_thread_render));
  ASSERT_TRUE(nova::test::wait_until([&] { return revealed.size() == 2; }));
  js("document.getElementById('vlm_thread').setAttribute('data-second', 'run'); true");
  ui.run(request(vlm_action_type::show_thread_render));
  ASSERT_TRUE(nova::test::wait_until([&] { return revealed.size() == 3; }));
  EXPECT_EQ(revealed[1], downloads / "nova_render.html");
  EXPECT_EQ(revealed[2], downloads / "nova_render.html");
  const std::string render = nova::test::read_file(downloads / "nova_render.html");
  EXPECT_NE(render.find("data-second=\"run\""), std::string::npos) << "the second dump replaced the first";
  EXPECT_NE(render.find("the content of the message"), std::string::npos);
}

TEST_P(PageViewsTest, ThePoolsViewsShareOneWebProcessAndEachKeepsItsOwnMessages) {
  ASSERT_TRUE(show(own_page("mine", "<p>mine</p>"), false));
  // A third view of the pool, as the pool makes one while a slide has not finished.
  auto third_recorder = std::make_shared<VLMPageRecorder>();
  auto third = VLMDetailWebViewMaker::make_web_view(third_recorder);
  Gtk::Window third_window;
  third_window.set_default_size(400, 300);
  third_window.set_child(third->widget());
  third_window.present();
  ASSERT_TRUE(third->load_page(own_page("third", "<p>third</p>"), false));
  ASSERT_TRUE(nova::test::wait_until([&] { return third_recorder->count_of("mac_doc_ready") == 1; }));

  EXPECT_EQ(new_web_processes().size(), 1u) << "one web process for every view of the pool";
  EXPECT_TRUE(view->is_ephemeral());
  EXPECT_TRUE(third->is_ephemeral());
  EXPECT_EQ(webkit_web_view_get_network_session(view->native()), webkit_web_view_get_network_session(third->native()));
  // Each page's messages reach its own view's delegate only.
  EXPECT_EQ(recorder->count_of("mac_doc_ready"), 1u);
  if (earlier) EXPECT_EQ(earlier_recorder->count_of("mac_doc_ready"), 1u);
  third_window.unset_child();
}

INSTANTIATE_TEST_SUITE_P(EachViewOfThePool, PageViewsTest,
                         ::testing::Values(VLMPoolPlace::first, VLMPoolPlace::later),
                         vlm_pool_place_name);

}  // namespace

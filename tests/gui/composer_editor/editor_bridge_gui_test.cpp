// The editor page and its script bridge: the page reports that it is ready and is given its
// settings; text put in reads back unchanged and the message follows it; commands reach the page
// with their own name; the page's errors are shown and stop what was chained to the command.
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

using nova::test::count_of;
using nova::test::wait_until;

class EditorBridgeTest : public EditorFixture {};

TEST_F(EditorBridgeTest, ThePageIsReadyWithTheSettingsOfTheMessage) {
  struct Case {
    composer_type type;
    std::optional<VLMPreferenceValue> font;
    std::optional<VLMPreferenceValue> size;
    nlohmann::json settings;
    bool focused;
  };
  const Case cases[] = {
      {composer_type::new_message, std::nullopt, std::nullopt, {{"focus", 0}}, false},
      {composer_type::reply, VLMPreferenceValue(std::string("Georgia")), VLMPreferenceValue(int64_t{14}),
       {{"focus", 1}, {"font", "Georgia"}}, true},
      {composer_type::reply_all, std::nullopt, VLMPreferenceValue(std::string("15")),
       {{"focus", 1}, {"font", "Georgia"}, {"size", "15"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    if (c.font) preferences.set_value(vlm_pref::composer_font_name, *c.font);
    if (c.size) preferences.set_value(vlm_pref::composer_font_size, *c.size);
    preferences.wait_until_idle();
    const std::size_t ready = count_of(log.text(), "WK composer_loaded");
    auto model = make_model(c.type, "<p>Body text</p>");
    ASSERT_TRUE(bind(model));
    EXPECT_EQ(count_of(log.text(), "WK composer_loaded"), ready + 1);
    EXPECT_EQ(pane->web_view_controller()->editor_settings(), c.settings);
    EXPECT_EQ(js("document.activeElement === document.getElementById('vlm_editor')"), c.focused ? "true" : "false");
    if (c.font) {
      EXPECT_NE(js("getComputedStyle(document.getElementById('vlm_editor')).fontFamily").find("Georgia"), std::string::npos);
    }
    if (c.size && std::holds_alternative<std::string>(*c.size)) {
      EXPECT_EQ(js("getComputedStyle(document.getElementById('vlm_editor')).fontSize"), "\"15px\"");
    }
    // The page's own form of the body is the model's starting point, not a change.
    EXPECT_EQ(model->marks, 0);
    EXPECT_EQ(model->html(), page_html());
    EXPECT_NE(model->html().find("Body text"), std::string::npos);
  }
}

TEST_F(EditorBridgeTest, InsertedTextReadsBackUnchangedAndTheMessageFollowsOnce) {
  auto model = make_model(composer_type::new_message, "<p>Start</p>");
  ASSERT_TRUE(bind(model));
  js("(() => { const r = document.createRange(); r.selectNodeContents(document.getElementById('vlm_editor')); "
     "r.collapse(false); const s = getSelection(); s.removeAllRanges(); s.addRange(r); return 1; })()");
  ASSERT_TRUE(command(editor_command::insert_html, {{"html", "héllo €"}}));
  EXPECT_NE(page_html().find("héllo €"), std::string::npos);
  ASSERT_TRUE(wait_until([&] { return model->marks >= 1; }));
  EXPECT_NE(model->html().find("héllo €"), std::string::npos);
  EXPECT_EQ(model->html(), page_html());

  // Reading the same page again changes nothing.
  bool synced = false;
  pane->sync_html([&] { synced = true; });
  ASSERT_TRUE(wait_until([&] { return synced; }));
  pane->web_view_controller()->handle_composer_message({{"composer_height_changed", 1}});
  synced = false;
  pane->sync_html([&] { synced = true; });
  ASSERT_TRUE(wait_until([&] { return synced; }));
  EXPECT_EQ(model->marks, 1);

  // A change the page has not reported yet is in the model after a sync.
  js("document.getElementById('vlm_editor').firstElementChild.setAttribute('data-x', '1'); 1");
  synced = false;
  pane->sync_html([&] { synced = true; });
  ASSERT_TRUE(wait_until([&] { return synced; }));
  EXPECT_NE(model->html().find("data-x=\"1\""), std::string::npos);
  EXPECT_GE(model->marks, 2);

  select_all_text();
  ASSERT_TRUE(command(editor_command::bold, nlohmann::json::object()));
  const std::string html = page_html();
  EXPECT_TRUE(html.find("<b>") != std::string::npos || html.find("font-weight: bold") != std::string::npos) << html;
}

TEST_F(EditorBridgeTest, TheFormattingCommandsChangeThePage) {
  auto model = make_model(composer_type::new_message, "<p>Some words</p>");
  ASSERT_TRUE(bind(model));
  struct Case {
    editor_command command;
    nlohmann::json arguments;
    const char* expected;  // in the page after the command
  };
  const Case cases[] = {
      {editor_command::italic, nlohmann::json::object(), "<i>"},
      {editor_command::increase_font_size, nlohmann::json::object(), "font-size: 15px"},
      {editor_command::style_with_css, {{"size", 20}}, "font-size: 20px"},
      {editor_command::style_with_css, {{"color", "rgba(255,0,0,1.00)"}}, "color: rgb(255, 0, 0)"},
      {editor_command::insert_link, {{"link", "https://example.org/"}}, "href=\"https://example.org/\""},
      {editor_command::insert_unordered_list, nlohmann::json::object(), "<ul>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(editor_command_raw_value(c.command)));
    select_all_text();
    ASSERT_TRUE(command(editor_command::backup_range, nlohmann::json::object()));
    ASSERT_TRUE(command(c.command, c.arguments));
    EXPECT_NE(page_html().find(c.expected), std::string::npos) << page_html();
  }
  ASSERT_TRUE(command(editor_command::change_signature, {{"html", "<div class=\"gmail_signature\">Ann</div>"}}));
  ASSERT_TRUE(command(editor_command::change_signature, {{"html", "<div class=\"gmail_signature\">Bea</div>"}}));
  const std::string html = page_html();
  EXPECT_EQ(count_of(html, "gmail_signature"), 1u);
  EXPECT_NE(html.find("Bea"), std::string::npos);
  EXPECT_EQ(html.find(">Ann<"), std::string::npos);

  // The toolbar's font choices become the next page's settings (the size only as text).
  ASSERT_TRUE(command(editor_command::style_with_css, {{"font", "Courier"}}));
  preferences.wait_until_idle();
  EXPECT_EQ(preferences.get_text(vlm_pref::composer_font_name).value_or(""), "Courier");
  EXPECT_EQ(preferences.get_integer(vlm_pref::composer_font_size).value_or(-1), 20);
  EXPECT_EQ(pane->web_view_controller()->editor_settings(), (nlohmann::json{{"focus", 0}, {"font", "Courier"}}));
}

TEST_F(EditorBridgeTest, ThePagesErrorsAreShownAndStopWhatFollows) {
  auto model = make_model(composer_type::new_message, "<p>x</p>");
  ASSERT_TRUE(bind(model));
  js("window.vlm_seen = []; window.vlm_answer = {}; window.vlm_command = function (b) { vlm_seen.push(b); "
     "return vlm_answer; }; 1");
  const auto last_command = [&] {
    return nlohmann::json::parse(js("JSON.parse(new TextDecoder().decode(Uint8Array.from(atob(vlm_seen[vlm_seen.length - 1]), "
                                    "(c) => c.charCodeAt(0))))"));
  };

  // The command's own name, over what the caller put under "command".
  ASSERT_TRUE(command(editor_command::bold, {{"command", "insert_html"}, {"html", "<b>x</b>"}}));
  EXPECT_EQ(last_command(), (nlohmann::json{{"command", "bold"}, {"html", "<b>x</b>"}}));

  // An error that is not text is no error.
  js("vlm_answer = {error: 3}; 1");
  std::string result;
  ASSERT_TRUE(command(editor_command::spacer, nlohmann::json::object(), &result));
  EXPECT_EQ(nlohmann::json::parse(result), (nlohmann::json{{"error", 3}}));
  EXPECT_TRUE(alerts.empty());

  js("vlm_answer = {error: 'x'}; 1");
  bool completed = false;
  pane->handle_toolbar_command(editor_command::backup_range, nlohmann::json::object(),
                               [&](const std::string&) { completed = true; });
  ASSERT_TRUE(wait_until([&] { return !alerts.empty(); }));
  EXPECT_NE(alerts.front().find("Invalid Action"), std::string::npos) << alerts.front();
  EXPECT_NE(log.text().find("internal evaluateJavaScriptEncoded {\"command\":\"backup_range\"} -> x"), std::string::npos);
  // Whatever was chained to it (the toolbar's link sheet) stays away; a command after it runs.
  js("vlm_answer = {}; 1");
  ASSERT_TRUE(command(editor_command::spacer, nlohmann::json::object()));
  EXPECT_FALSE(completed);
  EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(EditorBridgeTest, MessagesOfThePageAreCheckedBeforeTheyAreUsed) {
  auto model = make_model(composer_type::new_message, "<p>x</p>");
  ASSERT_TRUE(bind(model));
  auto& controller = *pane->web_view_controller();
  const std::size_t ready = count_of(log.text(), "WK composer_loaded");
  // A selection that is not a dictionary falls through to the page-ready step.
  controller.handle_composer_message({{"composer_selection_changed", "x"}, {"composer_doc_ready", 1}});
  ASSERT_TRUE(wait_until([&] { return count_of(log.text(), "WK composer_loaded") == ready + 1; }));

  controller.receive_script_message("clog", "[1]");
  controller.receive_script_message("cmsg", "\"text\"");
  controller.receive_script_message("clog", R"({"err":"bad thing","log":"note"})");
  controller.receive_script_message("other", R"({"composer_doc_ready":1})");
  const std::string text = log.text();
  EXPECT_NE(text.find("CWK log not a dict"), std::string::npos);
  EXPECT_NE(text.find("CWK msg not a dict"), std::string::npos);
  EXPECT_NE(text.find("CWK err bad thing"), std::string::npos);
  EXPECT_NE(text.find("CWK log note"), std::string::npos);
  EXPECT_EQ(count_of(text, "WK composer_loaded"), ready + 1);
}

TEST_F(EditorBridgeTest, ACommandBeforeThePageHasLoadedIsDropped) {
  // Nothing bound: the view has no page, so "vlm_focus()" fails.
  pane->view();
  bool completed = false;
  pane->handle_toolbar_command(editor_command::bold, nlohmann::json::object(), [&](const std::string&) { completed = true; });
  ASSERT_TRUE(wait_until([&] { return log.text().find("evaluateJavaScript vlm_focus() error") != std::string::npos; }));
  EXPECT_FALSE(completed);
  EXPECT_TRUE(alerts.empty());
  // A save before the page is ready still completes.
  bool synced = false;
  pane->sync_html([&] { synced = true; });
  EXPECT_TRUE(wait_until([&] { return synced; }));
}

}  // namespace

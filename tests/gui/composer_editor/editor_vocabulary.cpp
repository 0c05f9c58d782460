// The editor's vocabulary without a page: command names, the command object, the page's error
// answers, the markup of an inline picture, the page's image sources and the shortcuts.
#include "Composer/Editor/VLMComposerEditorPage.h"
#include "Composer/Editor/VLMComposerMacEditorJavascriptManager.h"
#include "Composer/Editor/VLMComposerWKWebView.h"
#include "Composer/Editor/VLMInlineImageHtml.h"
#include "Composer/Editor/editor_command.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <set>

namespace {

// Walks the raw values from 0 up to style_with_css, so that enumerator has to stay the last one
// and the values have to stay without gaps. With 26 distinct names counted below, its value is 25.
// A name used twice fails at the insert, and each name must also lead back to the command it came
// from.
TEST(EditorCommand, EveryRawValueNamesOneCommandAndOthersNone) {
  std::set<std::string_view> seen;
  for (int i = 0; i <= static_cast<int>(editor_command::style_with_css); ++i) {
    const auto command = static_cast<editor_command>(i);
    const std::string_view raw = editor_command_raw_value(command);
    ASSERT_FALSE(raw.empty()) << i;
    EXPECT_TRUE(seen.insert(raw).second) << raw;
    EXPECT_EQ(editor_command_from_raw_value(raw), command) << raw;
  }
  EXPECT_EQ(seen.size(), 26u);
  // The names mix camel case and underscores, and the lookup takes them exactly: "justifyLeft" is
  // a command while "justify_left", "Bold" with a capital and "bold " with a trailing space are
  // not.
  for (const char* raw : {"vlm_command", "justifyLeft", "increaseFontSize", "insertUnorderedList", "foreColor"})
    EXPECT_TRUE(editor_command_from_raw_value(raw).has_value()) << raw;
  for (const char* raw : {"", "Bold", "justify_left", "increase_font_size", "bold "})
    EXPECT_FALSE(editor_command_from_raw_value(raw).has_value()) << raw;
}

TEST(EditorCommand, TheCommandObjectCarriesTheCommandsOwnName) {
  using M = VLMComposerMacEditorJavascriptManager;
  // A "command" entry among the arguments loses to the command itself: "bold" goes in and
  // "insert_html" comes out, with "html" left as it was.
  EXPECT_EQ(M::command_object(editor_command::insert_html, {{"html", "x"}, {"command", "bold"}}),
            (nlohmann::json{{"html", "x"}, {"command", "insert_html"}}));
  // Null arguments still give an object, holding nothing but the command's raw value.
  EXPECT_EQ(M::command_object(editor_command::justify_left, nlohmann::json()), (nlohmann::json{{"command", "justifyLeft"}}));
}

TEST(EditorCommand, OnlyATextUnderErrorIsThePagesError) {
  struct Case {
    const char* result;
    std::optional<std::string> error;
  };
  // An empty text is still an error, whereas a number is not. Other JSON shapes and text that does
  // not parse give no error instead of throwing.
  const Case cases[] = {
      {R"({"error":"x"})", "x"},      {R"({"error":""})", ""},  {R"({"error":3})", std::nullopt},
      {R"({})", std::nullopt},        {"null", std::nullopt},   {R"(["error"])", std::nullopt},
      {R"("error")", std::nullopt},   {"not json", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(VLMComposerMacEditorJavascriptManager::page_error(c.result), c.error) << c.result;
}

TEST(EditorPage, AnInlinePictureIsNamedByItsEncodedFileName) {
  struct Case {
    const char* file;
    const char* html;
  };
  // Just the last part of the path is used, percent-encoded byte by byte in UTF-8: "é" becomes
  // %C3%A9 and a quote %22. A quote in a file name therefore cannot end the src attribute and
  // start another one.
  const Case cases[] = {
      {"/tmp/folder/scan.png", R"(<img class="vlm_inline_image" src="scan.png">)"},
      {"/tmp/folder/a\"b.png", R"(<img class="vlm_inline_image" src="a%22b.png">)"},
      {"/tmp/folder/x\" onerror=\"y.png", R"(<img class="vlm_inline_image" src="x%22%20onerror%3D%22y.png">)"},
      {"/tmp/folder/été <1>.jpg", R"(<img class="vlm_inline_image" src="%C3%A9t%C3%A9%20%3C1%3E.jpg">)"},
  };
  for (const Case& c : cases) EXPECT_EQ(vlm_inline_image_html(c.file), c.html) << c.file;
}

TEST(EditorPage, RemoteImagesEnterThePagesPolicyOnlyWhenAllowed) {
  // The placeholder stands here twice because every occurrence has to be replaced, not just the
  // first.
  const std::string page = "img-src nova-render: data: #CSP_REMOTE_IMAGESX#; x #CSP_REMOTE_IMAGESX#";
  EXPECT_EQ(vlm_composer_editor_page::with_image_sources(page, true), "img-src nova-render: data: http: https:; x http: https:");
  EXPECT_EQ(vlm_composer_editor_page::with_image_sources(page, false), "img-src nova-render: data: ; x ");
  const auto strict = vlm_composer_editor_page::load_rules(false);
  ASSERT_TRUE(strict.only.has_value());
  for (const auto& pass : *strict.only) EXPECT_TRUE(pass.prefix == "nova-render:" || (pass.prefix == "data:" && pass.images_only));
  const auto open = vlm_composer_editor_page::load_rules(true);
  ASSERT_TRUE(open.only.has_value());
  EXPECT_EQ(open.only->size(), 4u);
  for (const auto& pass : *open.only) {
    // rfind with position 0 asks whether the prefix starts with "http", which covers http: and
    // https: alike.
    if (pass.prefix.rfind("http", 0) == 0) {
      EXPECT_TRUE(pass.images_only) << pass.prefix;
    }
  }
}

TEST(EditorView, TheFontShortcutsAreTheirCommands) {
  struct Case {
    unsigned key;
    std::optional<editor_command> command;
  };
  // Both letter cases of B count, as do "=" and "+" for a larger font, so the result does not hang
  // on Shift or Caps Lock.
  const Case cases[] = {
      {GDK_KEY_b, editor_command::bold},          {GDK_KEY_B, editor_command::bold},
      {GDK_KEY_i, editor_command::italic},        {GDK_KEY_equal, editor_command::increase_font_size},
      {GDK_KEY_plus, editor_command::increase_font_size}, {GDK_KEY_minus, editor_command::decrease_font_size},
      {GDK_KEY_KP_Subtract, editor_command::decrease_font_size}, {GDK_KEY_u, std::nullopt},
      {GDK_KEY_v, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(VLMComposerWKWebView::shortcut_command(c.key), c.command) << c.key;
}

}  // namespace

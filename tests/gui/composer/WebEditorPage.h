// What the tests of composers with the web editor share: the composer assets beside the render
// folder, the editor's web view, a script's value in its page, and the user's words typed into
// it the way a toolbar insertion lands.
#pragma once

#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Editor/VLMComposerEditorViewController.h"
#include "Composer/Editor/VLMComposerEditorWebViewController.h"
#include "Composer/Editor/VLMComposerMacEditorJavascriptManager.h"
#include "Composer/Editor/VLMComposerWKWebView.h"
#include "Core/Config/VLMConfig.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Platform/Dispatch/MainQueue.h"
#include "guisupport/GuiTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace nova::test {

// The composer page's assets in `render`/Assets for the test's run; the setting is put back after.
class ScopedComposerAssets {
 public:
  explicit ScopedComposerAssets(const std::filesystem::path& render) {
    auto& config = VLMConfig::shared();
    saved_ = config.app_composer_assets_path;
    config.app_composer_assets_path = (render / "Assets").string();
    std::filesystem::create_directories(*config.app_composer_assets_path);
    VLMHtmlManager::shared().copy_mac_composer_resources(*config.app_composer_assets_path);
  }
  ~ScopedComposerAssets() { VLMConfig::shared().app_composer_assets_path = saved_; }
  ScopedComposerAssets(const ScopedComposerAssets&) = delete;
  ScopedComposerAssets& operator=(const ScopedComposerAssets&) = delete;

 private:
  std::optional<std::string> saved_;
};

inline VLMComposerEditorWebViewController& web_editor(const std::shared_ptr<VLMComposerViewController>& composer) {
  return *dynamic_cast<VLMComposerEditorViewController&>(*composer->editor_view_controller()).web_view_controller();
}

// A script's value in the composer's page, as JSON text ("error: …" when it failed).
inline std::string page_json(const std::shared_ptr<VLMComposerViewController>& composer, const std::string& script) {
  std::optional<std::string> value;
  web_editor(composer).composer_wk_web_view()->evaluate_javascript(
      script, [&](std::optional<std::string> json, std::optional<std::string> error) {
        value = error ? "error: " + *error : json.value_or("null");
      });
  EXPECT_TRUE(wait_until([&] { return value.has_value(); })) << script;
  return value.value_or("");
}

// A script's text value in the page; empty when it gives no text.
inline std::string page_text(const std::shared_ptr<VLMComposerViewController>& composer, const std::string& script) {
  const nlohmann::json parsed = nlohmann::json::parse(page_json(composer, script), nullptr, false);
  return parsed.is_string() ? parsed.get<std::string>() : std::string();
}

// The text of the page's one signature block ("blocks: N" when there are N of them).
inline std::string page_signature_text(const std::shared_ptr<VLMComposerViewController>& composer) {
  return page_text(composer,
                   "(() => { const b = document.querySelectorAll('.gmail_signature'); "
                   "return b.length === 1 ? b[0].textContent.trim() : 'blocks: ' + b.length; })()");
}

// The page is ready and the editor has read it once (its first read takes the page's own form of
// the body, unmarked, so words typed before it lands would count as no change).
inline bool page_read(const std::shared_ptr<VLMComposerViewController>& composer) {
  if (!wait_until([&] { return web_editor(composer).is_page_ready(); })) return false;
  page_json(composer, "1");
  nova::drain_main_queue();
  return true;
}

// The user's words land in the page as a toolbar insertion lands; the page's own report of the
// change then reaches the message, which is marked modified.
inline void type_into_page(const std::shared_ptr<VLMComposerViewController>& composer, const std::string& words) {
  bool inserted = false;
  web_editor(composer).editor_javascript()->insert_html("<p>" + words + "</p>", [&](const std::string&) { inserted = true; });
  ASSERT_TRUE(wait_until([&] { return inserted; }));
  const auto& message = composer->composer_message();
  ASSERT_TRUE(wait_until([&] { return message->html().find(words) != std::string::npos && message->is_modified(); }))
      << message->html();
}

}  // namespace nova::test

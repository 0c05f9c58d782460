// The program's side of the editor page's script bridge: calls the page functions vlm_initialize,
// vlm_command, "vlm_focus()" and "vlm_html()" in the editor's web view, arguments in the
// page-call form (nova::web::WebView::js_call), and reports failures. One per editor, owned by
// the editor's web view controller, which it reaches weakly: when the owner is gone, calls are
// dropped. Main thread only; every evaluation is queued on the main queue, and completions run
// there.
#pragma once

#include "Composer/Editor/editor_command.h"
#include "Toolkit/Errors/VLMErrorUtility.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class VLMComposerWKWebView;

// What the bridge needs of its owner: the web view, the keyboard focus, and (VLMErrorProtocol)
// a place to show errors.
class VLMComposerMacEditorJavascriptManagerProtocol : public VLMErrorProtocol {
 public:
  // The owner's web view; null when it has none.
  virtual VLMComposerWKWebView* composer_wk_web_view() = 0;
  // Makes the web view the keyboard focus of its window, when it is not yet.
  virtual void make_web_view_first_responder() = 0;
};

class VLMComposerMacEditorJavascriptManager
    : public std::enable_shared_from_this<VLMComposerMacEditorJavascriptManager> {
 public:
  std::weak_ptr<VLMComposerMacEditorJavascriptManagerProtocol> composer_js_editor_delegatex;

  // The page's return value of a command, as JSON text.
  using CommandCompletion = std::function<void(const std::string& result)>;

  // vlm_initialize with the settings; the completion gets the error, or none.
  void initialize_editor(const nlohmann::json& settings, std::function<void(std::optional<std::string> error)> completion);
  // Evaluates the script; on success the completion gets the value (JSON text). A failure logs
  // "evaluateJavaScript " + script + " error " + error and calls nothing.
  void evaluate_javascript(const std::string& script, std::function<void(const std::string& result)> completion);
  // Focus, "vlm_focus()", then execute_command. A command before the page has loaded fails at
  // "vlm_focus()" and is dropped.
  void run_command(editor_command command, nlohmann::json arguments, CommandCompletion completion = {});
  // vlm_command with the arguments and "command" (set last, over any the caller gave). An error
  // the page reports ({"error": text}) logs "internal evaluateJavaScriptEncoded " and shows
  // "Invalid Action"; a failed evaluation logs "cannot evaluateJavaScriptEncoded " and shows the
  // generic error; in both cases the completion is not called.
  void execute_command(editor_command command, nlohmann::json arguments, CommandCompletion completion = {});
  void insert_html(const std::string& html, CommandCompletion completion = {});
  void change_signature(const std::string& html, CommandCompletion completion = {});

  // The command object of a command: the arguments with "command" set to its raw value.
  static nlohmann::json command_object(editor_command command, nlohmann::json arguments);
  // The page's error text in a command's result: a non-empty object whose "error" is text.
  static std::optional<std::string> page_error(const std::string& result);
};

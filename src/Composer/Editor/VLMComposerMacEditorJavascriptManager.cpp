/*
 * Carries editor commands from the program to the page and sorts the answers into results and
 * failures. A command goes through run_command, which waits for "vlm_focus()" to succeed, and then
 * through execute_command, which sends one JSON object to the page. Page calls go out through
 * on_main_with_view, so the owner and its web view are looked up when the queued turn runs, not
 * when the call is made. Callbacks hold the owner or the bridge weakly, and a pending call keeps
 * neither alive.
 */
#include "Composer/Editor/VLMComposerMacEditorJavascriptManager.h"

#include "Composer/Editor/VLMComposerWKWebView.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Web/PageCall.h"

#include <utility>

namespace {

// Runs `work` with the owner's web view on a later turn of the main queue; nothing when the
// owner or its view is gone by then.
template <class Work>
void on_main_with_view(std::weak_ptr<VLMComposerMacEditorJavascriptManagerProtocol> owner, Work work) {
  // The owner is locked inside the queued block, so it may go away while the call waits, yet it
  // stays alive for as long as the work runs.
  nova::DispatchQueue::main()->async([owner = std::move(owner), work = std::move(work)]() mutable {
    auto strong = owner.lock();
    if (!strong) return;
    if (VLMComposerWKWebView* view = strong->composer_wk_web_view()) work(*strong, *view);
  });
}

}  // namespace

// Anything but an object, such as null from a caller without arguments, is replaced by an empty
// object, because setting a key by name on an array or a string throws.
nlohmann::json VLMComposerMacEditorJavascriptManager::command_object(editor_command command, nlohmann::json arguments) {
  if (!arguments.is_object()) arguments = nlohmann::json::object();
  arguments["command"] = std::string(editor_command_raw_value(command));
  return arguments;
}

std::optional<std::string> VLMComposerMacEditorJavascriptManager::page_error(const std::string& result) {
  // With exceptions off, malformed text parses to a discarded value, which is no object and so
  // counts as no error. {"error": "x"} gives "x", while null, {} and {"error": 5} give none.
  const nlohmann::json value = nlohmann::json::parse(result, nullptr, false);
  if (!value.is_object() || value.empty()) return std::nullopt;
  const auto found = value.find("error");
  if (found == value.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

void VLMComposerMacEditorJavascriptManager::initialize_editor(
    const nlohmann::json& settings, std::function<void(std::optional<std::string> error)> completion) {
  // The completion is copied into the inner callback rather than moved, because the catch branch
  // needs it when js_call throws. Either way the caller receives the failure as plain text. It is
  // not called when the owner or its view is gone.
  on_main_with_view(composer_js_editor_delegatex, [settings, completion = std::move(completion)](
                                                      VLMComposerMacEditorJavascriptManagerProtocol&,
                                                      VLMComposerWKWebView& view) {
    try {
      view.js_call("vlm_initialize", settings,
                   [completion](std::optional<std::string>, std::optional<std::string> error) {
                     if (completion) completion(std::move(error));
                   });
    } catch (const nova::web::PageCallError& error) {
      log_error(std::string("initialize_composer ") + error.what());
      if (completion) completion(std::string(error.what()));
    }
  });
}

void VLMComposerMacEditorJavascriptManager::evaluate_javascript(const std::string& script,
                                                                std::function<void(const std::string& result)> completion) {
  on_main_with_view(composer_js_editor_delegatex, [script, completion = std::move(completion)](
                                                      VLMComposerMacEditorJavascriptManagerProtocol&,
                                                      VLMComposerWKWebView& view) {
    view.evaluate_javascript(script, [script, completion](std::optional<std::string> json,
                                                          std::optional<std::string> error) {
      if (error) {
        log_error("evaluateJavaScript " + script + " error " + *error);
        return;
      }
      // An evaluation without a value is passed on as the JSON text "null", so completions can
      // parse what they get.
      if (completion) completion(json.value_or("null"));
    });
  });
}

void VLMComposerMacEditorJavascriptManager::run_command(editor_command command, nlohmann::json arguments,
                                                        CommandCompletion completion) {
  // The keyboard focus moves at once, ahead of the queued "vlm_focus()" call.
  if (auto owner = composer_js_editor_delegatex.lock()) owner->make_web_view_first_responder();
  std::weak_ptr<VLMComposerMacEditorJavascriptManager> self = weak_from_this();
  // The command waits in the completion of "vlm_focus()", which evaluate_javascript calls only on
  // success. The callback moves its arguments out, so it serves a single call.
  evaluate_javascript("vlm_focus()", [self, command, arguments = std::move(arguments),
                                      completion = std::move(completion)](const std::string&) mutable {
    if (auto strong = self.lock()) strong->execute_command(command, std::move(arguments), std::move(completion));
  });
}

void VLMComposerMacEditorJavascriptManager::execute_command(editor_command command, nlohmann::json arguments,
                                                            CommandCompletion completion) {
  // Built before queueing, so the later turn sends the arguments as they were at the time of the
  // call.
  const nlohmann::json object = command_object(command, std::move(arguments));
  on_main_with_view(composer_js_editor_delegatex, [object, completion = std::move(completion),
                                                   owner = composer_js_editor_delegatex](
                                                      VLMComposerMacEditorJavascriptManagerProtocol& strong,
                                                      VLMComposerWKWebView& view) {
    try {
      // The page function is named by the raw value of editor_command::command; the command to run
      // travels inside the object.
      view.js_call(std::string(editor_command_raw_value(editor_command::command)), object,
                   [object, completion, owner](std::optional<std::string> json, std::optional<std::string> error) {
                     // Locked again because the owner may have gone between the call and its
                     // answer; failures are then still logged but not shown.
                     auto delegate = owner.lock();
                     const std::string description = object.dump();
                     if (error) {
                       log_error("cannot evaluateJavaScriptEncoded " + description + " " + *error);
                       if (delegate) delegate->show_error(VLMError(data_error::generic_error));
                       return;
                     }
                     const std::string result = json.value_or("null");
                     // An evaluation can succeed while the page refuses the command, so the result
                     // is checked before it counts as success.
                     if (auto page = page_error(result)) {
                       log_error("internal evaluateJavaScriptEncoded " + description + " -> " + *page);
                       if (delegate) delegate->show_error(VLMError(js_error::invalid_action));
                       return;
                     }
                     // Queued once more, so the completion runs outside the web view's own
                     // callback.
                     if (completion) nova::DispatchQueue::main()->async([completion, result] { completion(result); });
                   });
    } catch (const nova::web::PageCallError& error) {
      log_error(std::string("cannot execute command ") + error.what());
      strong.show_error(VLMError(data_error::generic_error));
    }
  });
}

void VLMComposerMacEditorJavascriptManager::insert_html(const std::string& html, CommandCompletion completion) {
  // The braces make an object with the one key "html", to which command_object later adds
  // "command".
  run_command(editor_command::insert_html, nlohmann::json{{"html", html}}, std::move(completion));
}

void VLMComposerMacEditorJavascriptManager::change_signature(const std::string& html, CommandCompletion completion) {
  run_command(editor_command::change_signature, nlohmann::json{{"html", html}}, std::move(completion));
}

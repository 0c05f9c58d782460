// The thread viewer as the interface dispatcher drives it (implemented by the viewer), and the
// viewer's current web view. Main thread only.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <functional>
#include <optional>
#include <string>

class VLMDetailWebViewProtocol {
 public:
  virtual ~VLMDetailWebViewProtocol() = default;

  // The value of a page script as JSON text, or the evaluation's error.
  using ScriptCompletion = std::function<void(std::optional<std::string> json, std::optional<std::string> error)>;

  // Loads "nova_render.html" and reads the rendered page back.
  virtual void wk_show_render() = 0;
  // Loads "nova_content.html" with the content of the message of that zguid.
  virtual void wk_show_message_content(const std::optional<std::string>& zguid) = 0;
  // Evaluates a script in the page; the completion runs later on the main thread.
  virtual void evaluate_javascript(const std::string& script, ScriptCompletion completion) = 0;
};

class VLMBodyViewControllerProtocol {
 public:
  virtual ~VLMBodyViewControllerProtocol() = default;

  // Injects the hidden messages of a collapsed thread; with the flag also hides the expander.
  virtual void js_expand_thread(bool hide_expander) = 0;
  virtual void js_show_quote() = 0;
  virtual void js_toggle_header() = 0;
  // Selects the message before (-1) or after (+1) the selected one in the page.
  virtual void js_select_message(int step) = 0;
  // Fetches the thread's attachments and exports them.
  virtual void fetch_detail_thread_attachments_op(const VLMShadowRef<VLMThread>& thread) = 0;
  // Shows the last rendered page file in the file manager.
  virtual void reveal_render_in_finder() = 0;

  // The thread shown and the message selected in it (null references when none).
  virtual VLMShadowRef<VLMThread> last_thread() = 0;
  virtual VLMShadowRef<VLMMessage> selected_messagex() = 0;
  // The web view shown now, or null.
  virtual VLMDetailWebViewProtocol* my_web_view_current() = 0;
};

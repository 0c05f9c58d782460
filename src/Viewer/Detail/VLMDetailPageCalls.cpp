// The viewer's calls into its page: literal scripts and page functions with one JSON argument,
// the step to the previous or next message, the quoted text and the header of the selected
// message, the injection of a collapsed thread's hidden messages, and a changed thread's marks
// and labels.
#include "Viewer/Detail/VLMDetailFullWebViewController.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Operations/VLMOperationChain.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Core/Utilities/VLMCollections.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Html/HtmlTemplate.h"
#include "Platform/Web/PageCall.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Viewer/Calls/VLMJsExecuteOperation.h"
#include "Viewer/Detail/VLMDetailStoreRead.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "Viewer/Render/VLMThreadMacWebDetailDataOperation.h"

#include <exception>

VLMFolderRef VLMDetailFullWebViewController::selected_folder() const {
  return services_.account_manager->my_selected_folder;
}

// The completion runs only after the script succeeds. With no current page the call is dropped,
// and a script error is only logged, so a caller must not leave cleanup or a next step that has to
// happen in the completion.
void VLMDetailFullWebViewController::js_execute_simple(const std::string& script,
                                                       std::function<void(std::optional<std::string>)> completion) {
  VLMDetailWebViewProtocol* page = my_web_view_current();
  if (!page) return;
  // The callback holds copies of the script and the completion and not the viewer, so an answer
  // that comes late does not depend on the viewer still being there.
  page->evaluate_javascript(script, [script, completion = std::move(completion)](std::optional<std::string> json,
                                                                                 std::optional<std::string> error) {
    if (error) {
      log_error("js_execute_simple failed " + script + " " + *error);
      return;
    }
    if (completion) completion(std::move(json));
  });
}

// Same contract as js_execute_simple, but the script is built from a function name and at most one
// JSON value. An empty argument is passed on as a null pointer, and a failure to build the script
// is logged here and does not reach the caller.
void VLMDetailFullWebViewController::js_execute(const std::string& function, const std::optional<nlohmann::json>& argument,
                                                std::function<void(std::optional<std::string>)> completion) {
  VLMDetailWebViewProtocol* page = my_web_view_current();
  if (!page) return;
  std::string script;
  try {
    script = nova::web::page_call_script(function, argument ? &*argument : nullptr);
  } catch (const std::exception& error) {
    log_error(std::string("cannot js_execute ") + error.what());
    return;
  }
  page->evaluate_javascript(script, [function, completion = std::move(completion)](std::optional<std::string> json,
                                                                                   std::optional<std::string> error) {
    if (error) {
      log_error("js_execute failed " + function + " " + *error);
      return;
    }
    if (completion) completion(std::move(json));
  });
}

// Finds the message `offset` steps from the selected one among those the page shows, wrapping
// round at both ends. The result is empty when there is no other message, the thread is gone, or
// the selected message is not among those shown.
VLMShadowRef<VLMMessage> VLMDetailFullWebViewController::neighbour_message(int offset) {
  if (!selected_message_ref || !last_thread_ref) return {};
  // Taken before the read, so the whole lookup works with one folder even if the selection changes
  // later.
  const VLMFolderRef folder_ref = selected_folder();
  return viewer_read<VLMShadowRef<VLMMessage>>(
      [&](nova::data::Transaction& t) -> VLMShadowRef<VLMMessage> {
        VLMThread thread = last_thread_ref.in(t);
        if (!thread) return {};
        const std::vector<VLMMessage> all = VLMThreadUtility::get_folder_messages(thread, folder_ref.in(t));
        const std::size_t n = all.size();
        if (n <= 1) return {};
        // A collapsed page (four messages or more) shows the first and the last two only.
        std::vector<VLMMessage> shown = all;
        // With six messages this keeps indexes 0, 4 and 5. From four messages on the three indexes
        // are distinct; with three, n - 2 would be 1 and nothing would be hidden. js_expand_thread
        // must cut its hidden range at the same places.
        if (n >= 4 && !is_expanded) shown = {all[0], all[n - 2], all[n - 1]};
        const auto count = static_cast<long>(shown.size());
        for (long i = 0; i < count; ++i) {
          if (shown[static_cast<std::size_t>(i)].object_id() != selected_message_ref.id()) continue;
          // The remainder of a negative number is negative in C++, hence the added count and
          // second remainder. With three shown, a step of -1 from index 0 gives (-1 + 3) % 3 = 2,
          // the last one, and +1 from index 2 gives 0. The arithmetic has to stay signed for this
          // to work.
          const long next = ((i + offset) % count + count) % count;
          return VLMShadowRef<VLMMessage>(shown[static_cast<std::size_t>(next)]);
        }
        return {};
      },
      VLMShadowRef<VLMMessage>());
}

namespace {

// The page's id for a message, or an empty string when the message is no longer in the store.
std::string page_id_of(const VLMShadowRef<VLMMessage>& message) {
  return viewer_read<std::string>(
      [&](nova::data::Transaction& t) {
        VLMMessage found = message.in(t);
        return found ? VLMHtmlRenderUtility::page_id(found.zguid()) : std::string();
      },
      std::string());
}

}  // namespace

// Only the page is told here. selected_message_ref changes when a vlm_select_message command
// arrives in handle_page_command.
void VLMDetailFullWebViewController::js_select_message(int step) {
  const VLMShadowRef<VLMMessage> next = neighbour_message(step);
  if (!next) return;
  js_execute_simple("vlm_select_message('" + page_id_of(next) + "')");
}

void VLMDetailFullWebViewController::js_show_quote() {
  if (!selected_message_ref) return;
  const std::string id = page_id_of(selected_message_ref);
  if (id.empty()) return;
  js_execute_simple("vlm_show_quote('" + id + "')");
}

// The page function gets false as its second argument for the last message of the folder's list
// and true for any other. If the thread cannot be read, the message counts as not the last and
// true is sent.
void VLMDetailFullWebViewController::js_toggle_header() {
  if (!selected_message_ref || !last_thread_ref) return;
  const std::string id = page_id_of(selected_message_ref);
  if (id.empty()) return;
  const VLMFolderRef folder_ref = selected_folder();
  const bool newest = viewer_read<bool>(
      [&](nova::data::Transaction& t) {
        VLMThread thread = last_thread_ref.in(t);
        if (!thread) return false;
        const auto messages = VLMThreadUtility::get_folder_messages(thread, folder_ref.in(t));
        return !messages.empty() && messages.back().object_id() == selected_message_ref.id();
      },
      false);
  js_execute_simple("vlm_toggle_header('" + id + "'," + (newest ? "false" : "true") + ")");
}

// Builds the blocks of all hidden messages in one store read, then changes the viewer's state and
// queues the page calls outside it. It needs a finished render, because the folder of the rendered
// page is handed to each message block.
void VLMDetailFullWebViewController::js_expand_thread(bool hide_expander) {
  if (!last_thread_ref || !last_render || !last_render->url) return;
  const std::string thread_folder = last_render->url->parent_path().string();
  const VLMFolderRef folder_ref = selected_folder();
  const std::int64_t remote = remote_images_setting();
  VLMDetailWebViewProtocol* page = my_web_view_current();

  // Carries the outcome out of the read: `enough` stays false when there is nothing to expand, and
  // `error` holds the text of a failure so that it can be logged afterwards.
  struct Built {
    bool enough = false;
    VLMOperationList operations;
    std::optional<std::string> error;
  };
  const Built built = viewer_read<Built>(
      [&](nova::data::Transaction& t) {
        Built made;
        VLMThread thread = last_thread_ref.in(t);
        if (!thread) return made;
        const auto messages = VLMThreadUtility::get_folder_messages(thread, folder_ref.in(t));
        // Below four messages nothing is collapsed, so the caller returns without touching
        // is_expanded or the page.
        if (messages.size() < 4) return made;
        made.enough = true;
        try {
          // Leaves out the first and the last two, which the page already shows. With seven
          // messages this is indexes 1 to 4. The size check above keeps the range from being empty
          // or reversed.
          const std::vector<VLMMessage> hidden(messages.begin() + 1, messages.end() - 2);
          const std::string expand = VLMHtmlManager::shared().load_template(html_template_type::BodyTemplateTableExpand, false);
          std::weak_ptr<VLMDetailFullWebViewController> weak = self();
          // Each chunk becomes an operation of its own, so a long thread reaches the page in
          // several calls and not in one huge script.
          for (const auto& chunk : chunked(hidden, expand_chunk)) {
            std::string blocks;
            for (const VLMMessage& message : chunk)
              blocks += VLMHtmlRenderUtility::message_block(message, thread_folder, false, true, false, remote);
            nova::html::TemplateValues values;
            values.set("#TABLE_CONTENTX_HIDDEN#", blocks);
            auto operation = std::make_shared<VLMJsExecuteOperation>();
            operation->method = "vlm_inject_expand_thread";
            // The page and the operation get the same wait, so a change to expand_wait reaches
            // both sides.
            operation->parameter = nlohmann::json{{"html", values.fill(expand)}, {"wait", expand_wait.count()}};
            operation->wait = expand_wait;
            operation->clock = services_.clock;
            if (page) {
              operation->web_view = [weak, page](const std::string& method, const nlohmann::json& parameter,
                                                 VLMJsExecuteOperation::Answer answer) {
                std::string script = nova::web::page_call_script(method, &parameter);
                // The script is made first and then handed to the main queue, where the page is
                // called. The viewer is checked there, at the last moment, because it may have
                // gone while the operation was waiting.
                nova::DispatchQueue::main()->async([weak, page, script = std::move(script), answer = std::move(answer)] {
                  // The pool's views live as long as the viewer.
                  if (weak.lock()) page->evaluate_javascript(script, answer);
                });
              };
            }
            made.operations.push_back(std::move(operation));
          }
        } catch (const std::exception& error) {
          made.error = error.what();
          // Drops the chunks built before the failure, so the page never gets only some of the
          // hidden messages.
          made.operations.clear();
        }
        return made;
      },
      Built{});
  if (!built.enough) return;
  // From here on neighbour_message steps through all messages of the folder and no longer through
  // the first and last two.
  is_expanded = true;
  if (hide_expander) js_execute_simple("vlm_hide_thread_expander()");
  if (built.error) {
    log_error("js_expand_thread " + *built.error);
    return;
  }
  // The operations are in chunk order, which is the order of the messages in the thread.
  if (!built.operations.empty()) add_chain(render_queue, built.operations);
}

// Sends the thread's present state and not a difference, so it can be called at any time and
// repeated. Everything is gathered in one read and sent after it; a thread that is gone sends
// nothing.
void VLMDetailFullWebViewController::update_thread_in_page(const VLMThreadRef& thread_ref) {
  const VLMFolderRef folder_ref = selected_folder();
  struct Update {
    bool found = false;
    nlohmann::json marks = nlohmann::json::object();
    std::optional<std::string> labels;
    std::optional<std::string> label_error;
  };
  const Update update = viewer_read<Update>(
      [&](nova::data::Transaction& t) {
        Update made;
        VLMThread thread = thread_ref.in(t);
        if (!thread) return made;
        made.found = true;
        // Goes through every message of the thread and not only those of the selected folder. The
        // marks form one object keyed by page id, each entry holding that message's starred and
        // unread values.
        for (const VLMMessage& message : VLMThreadUtility::get_messages(thread)) {
          made.marks[VLMHtmlRenderUtility::page_id(message.zguid())] = {{"starred", message.starred()},
                                                                        {"unread", message.unread()}};
        }
        // Caught apart from the marks, so that a failure in the labels still lets the stars and
        // unread marks reach the page.
        try {
          made.labels = VLMThreadMacWebDetailDataOperation::label_chips(thread, folder_ref.in(t));
        } catch (const std::exception& error) {
          made.label_error = error.what();
        }
        return made;
      },
      Update{});
  if (!update.found) return;
  js_execute("vlm_updated_thread", update.marks);
  if (update.labels) js_execute("vlm_updated_label_thread", nlohmann::json{{"labels", *update.labels}});
  if (update.label_error) log_error("cannot vlm_updated_label_thread " + *update.label_error);
}

// A notice from a monitor that has since been replaced is ignored, as it may concern an earlier
// thread. The property mask is not looked at: any change sends all marks and labels again.
void VLMDetailFullWebViewController::object_did_update(nova::data::ObjectMonitor& monitor, const nova::data::PropertyMask&) {
  if (thread_monitor.get() != &monitor) return;
  update_thread_in_page(last_thread_ref);
}

/*
 * Takes a print page from its file to the print job through a chain of main-thread callbacks:
 * `execute` picks the file and hops to the main thread, `load_page` builds the view, `page_loaded`
 * checks the document and `print_page` starts the job. Outcomes after that hop meet in `end`,
 * where `ended_` lets the first one win and later ones fall away. The view's signals and the timer
 * hold weak references, so they may fire late without harm to an operation that is gone. The timer
 * is stopped while the print dialog is up.
 */
#include "Viewer/Print/VLMPrintRenderOperation.h"

#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Web/RenderFolders.h"
#include "Platform/Web/RenderScheme.h"
#include "Viewer/Page/VLMDetailWKWebView.h"
#include "Viewer/Page/VLMDetailWebViewMaker.h"
#include "Viewer/Print/VLMPrintDataOperation.h"
#include "Viewer/Print/VLMPrintJob.h"

#include <gtkmm/widget.h>
#include <webkit/webkit.h>

#include <cerrno>

namespace fs = std::filesystem;

namespace {

using Weak = std::weak_ptr<VLMPrintRenderOperation>;

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data);

// GLib calls this when the signal's closure is released, which frees the weak pointer allocated at
// the connect.
void drop_weak(gpointer data, GClosure*) { delete static_cast<Weak*>(data); }

}  // namespace

VLMPrintRenderOperation::VLMPrintRenderOperation() = default;

VLMPrintRenderOperation::~VLMPrintRenderOperation() {
  if (timer_) timer_->cancel();
  if (web_view || job_) {
    // Views and jobs go on the main thread; the last owner may be a queue's thread.
    std::shared_ptr<VLMDetailWKWebView> view = std::move(web_view);
    std::shared_ptr<VLMPrintJob> job = std::move(job_);
    nova::DispatchQueue::main()->async([view, job]() mutable {
      if (job) job->abandon();
      job.reset();
      view.reset();
    });
  }
}

std::shared_ptr<VLMPrintRenderOperation> VLMPrintRenderOperation::self() {
  return std::static_pointer_cast<VLMPrintRenderOperation>(shared_operation());
}

// `ended_` covers what went through `end`; `is_finished` also catches an operation finished by the
// base class alone.
bool VLMPrintRenderOperation::ended() const { return ended_ || is_finished(); }

void VLMPrintRenderOperation::execute() {
  // A `url` set beforehand wins over the previous operation's file, but the remote image choice is
  // taken from a data step in either case.
  const VLMOperationPtr previous = previous_operation();
  if (auto* data = dynamic_cast<VLMPrintDataOperation*>(previous.get())) load_remote_images = data->load_remote_images;
  if (!url && previous) {
    if (auto file = previous->result().as<fs::path>()) url = *file;
  }
  if (!url) throw VLMError(data_error::missing_data);
  // The strong pointer in the lambda keeps the operation alive until the main thread has run
  // `load_page`.
  nova::DispatchQueue::main()->async([me = self(), file = *url] { me->load_page(file); });
}

void VLMPrintRenderOperation::cancel_operation(bool finish) {
  // Read before the base call, which may change the state. Only an operation that was executing
  // has main-thread work to end.
  const bool running = state() == State::executing;
  VLMBaseOperation::cancel_operation(finish);
  if (!running) return;
  if (auto me = self()) nova::DispatchQueue::main()->async([me] { me->end(std::nullopt); });
}

void VLMPrintRenderOperation::load_page(const fs::path& file) {
  // A cancel may have finished the operation while this call waited in the main queue.
  if (ended()) return;
  // Started before the view is set up, so the limit covers the load from its beginning.
  start_timer();
  const std::optional<std::string>& render = VLMConfig::shared().app_render_path;
  nova::web::install_render_scheme();
  if (!render || !nova::web::RenderFolders::shared().add(render_key, *render)) {
    end(VLMError(render_error::missing_render_path));
    return;
  }

  nova::web::WebViewOptions options;
  options.ephemeral = true;
  options.render = true;
  // Script is on for our own world alone (the document check below); the page's markup runs
  // none, and the policy forbids scripts besides. WebKit evaluates nothing with script off.
  options.javascript_markup = false;
  options.script_world = script_world;
  options.render_policy = VLMDetailWebViewMaker::render_policy();
  web_view = std::make_shared<VLMDetailWKWebView>(options);
  web_view->widget().set_size_request(static_cast<int>(web_view_width), -1);

  // The operation owns the view, so a strong pointer in the view's handlers would make a cycle
  // that lasts until `end` drops the view.
  const Weak weak = self();
  web_view->on_load_changed([weak](nova::web::LoadEvent event) {
    if (event != nova::web::LoadEvent::finished) return;
    if (auto me = weak.lock()) me->page_loaded();
  });
  web_view->on_load_failed([weak](const std::string& uri, const std::string& message) {
    if (auto me = weak.lock()) me->load_failed(VLMError::foreign("WebKitLoadError", 0, message + ": " + uri));
  });
  g_signal_connect_data(web_view->native(), "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                        new Weak(weak), drop_weak, GConnectFlags(0));

  // Set before the load starts, because `page_loaded` ignores a finished event while this is
  // false.
  loading = true;
  if (!web_view->load_page(file, load_remote_images == 1)) end(VLMError(render_error::missing_render_path));
}

void VLMPrintRenderOperation::page_loaded() {
  // WebKit reports a load as finished after a failure too; the failure has then ended the
  // operation and nothing is printed. Clearing `loading` below keeps a second finished event from
  // starting a second job.
  if (ended() || !loading) return;
  loading = false;
  // The page runs no script of its own; this one runs in our world, where the page cannot reach.
  const Weak weak = self();
  web_view->evaluate_javascript(
      "document.documentElement !== null && document.body !== null",
      [weak](std::optional<std::string> json, std::optional<std::string> error) {
        auto me = weak.lock();
        if (!me || me->ended()) return;
        if (error) ::log_error("print page not readable " + *error);
        // The result arrives as JSON text, so a page with a document and a body answers "true". An
        // answer of "false", or no value at all, ends with missing_data.
        if (json && *json == "true") me->print_page();
        else me->end(VLMError(data_error::missing_data));
      });
}

void VLMPrintRenderOperation::print_page() {
  if (ended() || !web_view) return;
  const Weak weak = self();
  // Kept in `job_` before printing starts, so that `end` can abandon the job if a timeout or
  // cancel comes first.
  job_ = std::make_shared<VLMPrintJob>(web_view->native(), [weak](std::optional<VLMError> error) {
    if (auto me = weak.lock()) me->end(std::move(error));
  });
  // On this path the timer from `load_page` keeps running, so the load and the writing of the file
  // share one limit.
  if (settings.output_file) {
    job_->print_to_file(*settings.output_file);
    return;
  }
  // The time the dialog is up is the user's: the limit counts the job alone.
  stop_timer();
  std::shared_ptr<VLMPrintJob> job = job_;  // the dialog's loop may end the operation meanwhile
  std::shared_ptr<VLMPrintRenderOperation> keep = self();
  Gtk::Window* parent = dialog_parent ? dialog_parent() : nullptr;
  // A cancelled dialog has already run the completion and with it `end`. The second test covers an
  // operation that ended while the dialog was up, for which no new timer may start.
  if (job->print_with_dialog(parent) == VLMPrintJob::Start::printing && !ended()) start_timer();
}

void VLMPrintRenderOperation::load_failed(const VLMError& error) {
  if (ended()) return;
  end(error);
}

void VLMPrintRenderOperation::end(std::optional<VLMError> error) {
  if (ended_) return;
  // Set before anything is torn down, so a callback that comes back here during the teardown
  // returns at once.
  ended_ = true;
  stop_timer();
  loading = false;
  std::shared_ptr<VLMDetailWKWebView> view = std::move(web_view);
  std::shared_ptr<VLMPrintJob> job = std::move(job_);
  if (job) job->abandon();
  // This may run inside a signal of the view or the job: they go once it has returned.
  if (view || job) nova::DispatchQueue::main()->async([view, job]() mutable {
    job.reset();
    view.reset();
  });
  // A cancel may have finished the operation in the base class already. The teardown above is
  // still needed then, but a second finish is not.
  if (!is_finished()) finish(VLMValue(), std::move(error));
}

void VLMPrintRenderOperation::start_timer() {
  stop_timer();
  const Weak weak = self();
  // Copied so that the lambda can name the limit without the operation's settings; the default of
  // 60 seconds reads "60000 ms".
  const auto limit = settings.timeout;
  timer_ = nova::DispatchQueue::main()->after(limit, [weak, limit] {
    if (auto me = weak.lock()) {
      me->end(VLMError::foreign(timeout_domain, ETIMEDOUT,
                                "the page did not print within " + std::to_string(limit.count()) + " ms"));
    }
  });
}

void VLMPrintRenderOperation::stop_timer() {
  if (timer_) timer_->cancel();
  timer_.reset();
}

namespace {

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  // This signal can come after the load as well, and `load_failed` does not look at `loading`, so
  // a web process that ends during printing also ends the operation.
  if (auto me = static_cast<Weak*>(data)->lock()) {
    me->load_failed(VLMError::foreign(VLMPrintRenderOperation::web_process_domain, static_cast<int>(reason),
                                      "the web process of the print page ended"));
  }
}

}  // namespace

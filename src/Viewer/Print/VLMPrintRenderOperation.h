// The print step: loads the print page into a hidden, sealed web view (the page's markup runs no
// script; loads are held to the render scheme and data images, web images only when the page was
// written with them; the render scheme's Content-Security-Policy on every answer) and, once the
// load has finished, prints it (VLMPrintJob.h): into the settings' PDF file without a dialog, or
// through the print dialog on the window `dialog_parent` gives.
//
// It finishes exactly once: printed or cancelled in the dialog (no error), the load failed (the
// load's error), the page has no document or body (data_error.missing_data), the web process
// ended (an error of the domain "WebKitWebProcess"), the print failed, or the load and the job
// took longer than the settings' timeout together (an error of the domain "NovaPrint",
// ETIMEDOUT). Its queue is then free for the next operation.
//
// Queued anywhere; the view, the job and every callback live on the main thread.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Viewer/Print/VLMPrintSettings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Window;
}
namespace nova {
class ScheduledWork;
}
class VLMDetailWKWebView;
class VLMPrintJob;

class VLMPrintRenderOperation : public VLMOperation<void> {
 public:
  VLMPrintRenderOperation();
  ~VLMPrintRenderOperation() override;

  // The page; when none, the previous operation's file (the print data step's).
  std::optional<std::filesystem::path> url;
  bool create_pdf = false;  // carried; the job is the same
  // Remote images load only when 1; taken from the print data step before this one when there is one.
  std::int64_t load_remote_images = 0;
  double web_view_width = 700.0;  // the layout width of the page, in points
  VLMPrintSettings settings = VLMPrintSettings::shared();
  // The print dialog's window; none (or null): a dialog of its own.
  std::function<Gtk::Window*()> dialog_parent;

  // Main thread: true from the load's start until it has finished; the view while the operation
  // runs (released once it has finished).
  bool loading = false;
  std::shared_ptr<VLMDetailWKWebView> web_view;

  void execute() override;
  // Also ends what runs on the main thread (the view, the job, the timer).
  void cancel_operation(bool finish) override;
  // Main thread.
  void load_page(const std::filesystem::path& file);
  void page_loaded();
  void print_page();
  void load_failed(const VLMError& error);

  static constexpr const char* script_world = "nova-print";
  static constexpr const char* render_key = "print";
  static constexpr const char* timeout_domain = "NovaPrint";
  static constexpr const char* web_process_domain = "WebKitWebProcess";

 private:
  // Ends the operation once (main thread): stops the timer, drops the job and the view.
  void end(std::optional<VLMError> error);
  void start_timer();
  void stop_timer();
  std::shared_ptr<VLMPrintRenderOperation> self();
  bool ended() const;

  std::shared_ptr<nova::ScheduledWork> timer_;
  std::shared_ptr<VLMPrintJob> job_;
  bool ended_ = false;
};

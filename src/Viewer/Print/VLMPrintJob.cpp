/*
 * Runs one WebKit print operation, either straight to a PDF file or through the print dialog, and
 * reports its end through the completion. WebKit emits "finished" after "failed" too, so on_failed
 * only stores the error and on_finished delivers it. A cancelled dialog completes at once, since
 * nothing was started.
 */
#include "Viewer/Print/VLMPrintJob.h"

#include <gtkmm/window.h>
#include <webkit/webkit.h>

#include <string>
#include <utility>

namespace {

// The caller owns the returned setup and has to release it.
GtkPageSetup* page_setup() {
  GtkPageSetup* setup = gtk_page_setup_new();
  gtk_page_setup_set_top_margin(setup, VLMPrintJob::margin_points, GTK_UNIT_POINTS);
  gtk_page_setup_set_bottom_margin(setup, VLMPrintJob::margin_points, GTK_UNIT_POINTS);
  gtk_page_setup_set_left_margin(setup, VLMPrintJob::margin_points, GTK_UNIT_POINTS);
  gtk_page_setup_set_right_margin(setup, VLMPrintJob::margin_points, GTK_UNIT_POINTS);
  return setup;
}

// The choices of the last dialog that printed, for the next one (main thread).
GtkPrintSettings*& kept_settings() {
  static GtkPrintSettings* settings = nullptr;
  return settings;
}

}  // namespace

VLMPrintJob::VLMPrintJob(WebKitWebView* view, Completion completion)
    : operation_(webkit_print_operation_new(view)), completion_(std::move(completion)) {
  GtkPageSetup* setup = page_setup();
  webkit_print_operation_set_page_setup(operation_, setup);
  g_object_unref(setup);
  g_signal_connect(operation_, "failed", G_CALLBACK(&VLMPrintJob::on_failed), this);
  g_signal_connect(operation_, "finished", G_CALLBACK(&VLMPrintJob::on_finished), this);
}

VLMPrintJob::~VLMPrintJob() { abandon(); }

void VLMPrintJob::abandon() {
  // Emptied first, so that nothing is reported from here on. The null test below lets the
  // destructor run this again after an explicit call.
  completion_ = nullptr;
  if (!operation_) return;
  // The handlers hold a plain pointer to this job, and the operation may outlive our reference, so
  // they are cut off before it is released.
  g_signal_handlers_disconnect_by_data(operation_, this);
  g_object_unref(operation_);
  operation_ = nullptr;
}

void VLMPrintJob::print_to_file(const std::filesystem::path& file) {
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : "");
  g_free(uri);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  webkit_print_operation_set_print_settings(operation_, settings);
  g_object_unref(settings);
  webkit_print_operation_print(operation_);
}

VLMPrintJob::Start VLMPrintJob::print_with_dialog(Gtk::Window* parent) {
  if (GtkPrintSettings* kept = kept_settings()) webkit_print_operation_set_print_settings(operation_, kept);
  // The dialog runs its own loop; keep the operation while it is up, whatever happens meanwhile.
  WebKitPrintOperation* operation = WEBKIT_PRINT_OPERATION(g_object_ref(operation_));
  const WebKitPrintOperationResponse response =
      webkit_print_operation_run_dialog(operation, parent ? parent->gobj() : nullptr);
  if (response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
    if (GtkPrintSettings* chosen = webkit_print_operation_get_print_settings(operation)) {
      // The slot owns its settings: the old ones are released before a copy replaces them, and
      // being a copy, they do not follow later changes to this operation's settings.
      if (kept_settings()) g_object_unref(kept_settings());
      kept_settings() = gtk_print_settings_copy(chosen);
    }
    g_object_unref(operation);
    return Start::printing;
  }
  g_object_unref(operation);
  // No "finished" signal follows a cancelled dialog, so the completion runs here, before the
  // caller receives `cancelled`.
  complete(std::nullopt);
  return Start::cancelled;
}

void VLMPrintJob::on_failed(WebKitPrintOperation*, void* error, void* data) {
  auto* job = static_cast<VLMPrintJob*>(data);
  const auto* failure = static_cast<const GError*>(error);
  // Only the first failure is kept. Its code and message are taken now, because the GError belongs
  // to the signal's emitter.
  if (!job->failure_) {
    job->failure_ = VLMError::foreign("WebKitPrintError", failure ? failure->code : 0,
                                      failure && failure->message ? failure->message : "printing failed");
  }
}

void VLMPrintJob::on_finished(WebKitPrintOperation*, void* data) {
  auto* job = static_cast<VLMPrintJob*>(data);
  job->complete(job->failure_);
}

void VLMPrintJob::complete(std::optional<VLMError> error) {
  // Taken out before the call, so a second complete finds nothing to run. No member is used after
  // the call, which lets the completion destroy the job.
  Completion completion = std::exchange(completion_, nullptr);
  if (completion) completion(std::move(error));
}

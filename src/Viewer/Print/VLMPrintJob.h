// One print job of the page a web view shows, through WebKit's print operation: margins of 20
// points on every side, WebKit splitting the page into sheets itself. Either the print dialog
// runs on the given window (the choices made there are kept for the application's later jobs),
// or, given an output file, a PDF is written there without any dialog.
//
// The completion runs once, on the main thread, when the job has ended: with no error once it
// printed or was cancelled in the dialog, else with the print error. `abandon` drops the job
// without calling it. Main thread only.
#pragma once

#include "Core/Errors/VLMError.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitPrintOperation WebKitPrintOperation;
namespace Gtk {
class Window;
}

class VLMPrintJob {
 public:
  using Completion = std::function<void(std::optional<VLMError> error)>;
  enum class Start { printing, cancelled };

  VLMPrintJob(WebKitWebView* view, Completion completion);
  ~VLMPrintJob();
  VLMPrintJob(const VLMPrintJob&) = delete;
  VLMPrintJob& operator=(const VLMPrintJob&) = delete;

  // Writes the page into the PDF file; the completion follows when the file is written.
  void print_to_file(const std::filesystem::path& file);
  // Runs the print dialog on the window (none: a dialog of its own) and returns once it is
  // closed: `printing` when the job went on (the completion follows), `cancelled` when the user
  // cancelled (the completion has run).
  Start print_with_dialog(Gtk::Window* parent);
  void abandon();

  static constexpr double margin_points = 20.0;

 private:
  static void on_failed(WebKitPrintOperation*, void* error, void* data);
  static void on_finished(WebKitPrintOperation*, void* data);
  void complete(std::optional<VLMError> error);

  WebKitPrintOperation* operation_ = nullptr;
  Completion completion_;
  std::optional<VLMError> failure_;
};

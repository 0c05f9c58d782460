// Printing a thread (its messages in the folder it is printed from) or one message: the print
// data step writes the print page, the print step loads and prints it (VLMPrintDataOperation.h,
// VLMPrintRenderOperation.h), one after the other on the operation's sub-queue. It finishes with
// no result, or with the first error: data_error.missing_data when there is nothing to print,
// data_error.missing_thread when the first message has no thread, the render and load errors.
// VLMPDFOperation is the same job, marked for PDF (a PDF is saved from the print dialog).
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"
#include "Viewer/Print/VLMPrintSettings.h"

#include <functional>

namespace Gtk {
class Window;
}

class VLMPrintOperation : public VLMOperation<void> {
 public:
  VLMShadowRef<VLMMessage> message;
  VLMShadowRef<VLMThread> thread;  // wins over `message`
  VLMShadowRef<VLMFolder> current_folder;
  bool create_pdf = false;
  VLMPrintSettings settings = VLMPrintSettings::shared();
  std::function<Gtk::Window*()> dialog_parent;

  void execute() override;
};

class VLMPDFOperation : public VLMPrintOperation {
 public:
  VLMPDFOperation() { create_pdf = true; }
};

/*
 * Makes a new VLMPrintOperation for each request and fills in what to print, the shared print
 * settings and the dialog's parent.
 */
#include "Viewer/Print/VLMPrintFactory.h"

#include "Viewer/Print/VLMPrintOperation.h"

#include <memory>

VLMPrintFactory::VLMPrintFactory(std::function<Gtk::Window*()> dialog_parent)
    : dialog_parent_(std::move(dialog_parent)) {}

VLMOperationPtr VLMPrintFactory::make_print_operation(const VLMShadowRef<VLMThread>& thread,
                                                      const VLMShadowRef<VLMMessage>& message,
                                                      const VLMShadowRef<VLMFolder>& current_folder) {
  auto operation = std::make_shared<VLMPrintOperation>();
  operation->thread = thread;
  operation->message = message;
  operation->current_folder = current_folder;
  operation->settings = VLMPrintSettings::shared();
  // The function is passed on uncalled, so making the operation does not yet ask for a window.
  operation->dialog_parent = dialog_parent_;
  return operation;
}

// The viewer's printer for the interface dispatcher: makes the print operation of a thread or a
// message with the folder it is printed from, the print settings of the moment and the window
// the print dialog opens on. Installed at start-up as VLMInterface::printer.
#pragma once

#include "Shell/Interfaces/VLMInterfacePrinter.h"

#include <functional>

namespace Gtk {
class Window;
}

class VLMPrintFactory : public VLMInterfacePrinter {
 public:
  explicit VLMPrintFactory(std::function<Gtk::Window*()> dialog_parent = {});

  VLMOperationPtr make_print_operation(const VLMShadowRef<VLMThread>& thread, const VLMShadowRef<VLMMessage>& message,
                                       const VLMShadowRef<VLMFolder>& current_folder) override;

 private:
  std::function<Gtk::Window*()> dialog_parent_;
};

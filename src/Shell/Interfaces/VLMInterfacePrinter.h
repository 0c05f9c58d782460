// Makes the operation that prints a thread or a message (the viewer's print operation); it
// finishes with an error when rendering or printing fails. The viewer installs it on the
// interface dispatcher; until then printing does nothing. Main thread.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

class VLMInterfacePrinter {
 public:
  virtual ~VLMInterfacePrinter() = default;
  virtual VLMOperationPtr make_print_operation(const VLMShadowRef<VLMThread>& thread, const VLMShadowRef<VLMMessage>& message,
                                               const VLMShadowRef<VLMFolder>& current_folder) = 0;
};

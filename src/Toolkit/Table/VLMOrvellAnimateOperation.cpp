#include "Toolkit/Table/VLMOrvellAnimateOperation.h"

#include "Toolkit/Table/OVLTableView.h"

void VLMOrvellAnimateOperation::execute() {
  auto table = table_view.lock();
  if (!table || !updater) {
    finish_operation({}, std::nullopt, true);
    return;
  }
  table->animate_change_set(updater, std::static_pointer_cast<VLMOrvellAnimateOperation>(shared_from_this()));
}

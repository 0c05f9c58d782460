#include "List/Roller/VLMMacTableRollerOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "List/Roller/VLMMacTableRoller.h"
#include "Platform/Dispatch/DispatchQueue.h"

void VLMMacTableRollerOperation::execute() {
  if (!cell || roller.expired()) throw VLMError(data_error::missing_data);
  auto self = std::static_pointer_cast<VLMMacTableRollerOperation>(shared_operation());
  nova::DispatchQueue::main()->async([self] { self->refresh_cell(); });
}

void VLMMacTableRollerOperation::refresh_cell() {
  auto owner = roller.lock();
  auto shown = cell ? cell->message() : std::nullopt;
  if (!owner || !shown || owner->identifier != VLMMacTableRoller::icon_roller_identifier) {
    finish_on_main();
    return;
  }
  auto self = std::static_pointer_cast<VLMMacTableRollerOperation>(shared_operation());
  owner->refresh_icon(shown->sender, [self] { self->finish_on_main(); });
}

void VLMMacTableRollerOperation::finish_on_main() {
  auto self = std::static_pointer_cast<VLMMacTableRollerOperation>(shared_operation());
  nova::DispatchQueue::main()->async([self] {
    // A cancel (the application resigned active) may have finished it already.
    if (!self->is_finished()) self->finish(VLMValue(), std::nullopt);
  });
}

// One icon request of the roller: on the main queue it asks the avatar pipeline for the sender
// icon of its cell's message and finishes (on the main queue) once the pipeline answered. Without
// a cell, or once its roller is gone, it fails with data_error.missing_data.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "List/Roller/VLMMacTableRollerProtocol.h"

#include <memory>

class VLMMacTableRoller;

class VLMMacTableRollerOperation : public VLMBaseOperation {
 public:
  std::shared_ptr<VLMMacTableCellRollerProtocol> cell;
  // Held weakly: the roller's queue holds this operation.
  std::weak_ptr<VLMMacTableRoller> roller;

  void execute() override;
  // On the main queue: the request for the cell's message, when the roller asks for icons;
  // then finish_on_main.
  void refresh_cell();
  // Queues the finish (no result, no error) on the main queue.
  void finish_on_main();
};

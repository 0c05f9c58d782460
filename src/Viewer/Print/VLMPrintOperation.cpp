/*
 * Copies the operation's inputs into a data step and a render step and runs them as a chain, in
 * which the render step takes its page file from the data step's result.
 */
#include "Viewer/Print/VLMPrintOperation.h"

#include "Viewer/Print/VLMPrintDataOperation.h"
#include "Viewer/Print/VLMPrintRenderOperation.h"

#include <memory>

void VLMPrintOperation::execute() {
  auto data = std::make_shared<VLMPrintDataOperation>();
  data->message = message;
  data->thread = thread;
  data->current_folder = current_folder;
  auto render = std::make_shared<VLMPrintRenderOperation>();
  render->create_pdf = create_pdf;
  render->settings = settings;
  render->dialog_parent = dialog_parent;
  run_children({data, render}, chain_mode::last);
}

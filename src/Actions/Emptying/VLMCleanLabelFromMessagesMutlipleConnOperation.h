// Empties every folder of the list the operation before it gave (the unrolled folder), one
// after another: for each, the label is read (users.labels.get, its thread total told to the
// delegate), then the folder is emptied (VLMCleanLabelFromMessagesSingleConnOperation).
// A failed label read stops everything after it. A folder whose emptying failed does not keep
// the next folders from being emptied; its error ends this operation once they are done.
#pragma once

#include "Actions/Emptying/VLMCleanLabelProtocols.h"
#include "Core/Operations/VLMOperation.h"

#include <memory>

class VLMCleanLabelFromMessagesMutlipleConnOperation : public VLMOperation<void> {
 public:
  bool delete_ = false;
  // The cleaning operation on the folder cleaner's road; none on the action road.
  std::weak_ptr<VLMCleanLabelFromMessagesMutlipleConnOperationProtocol> clean_label_delegatex;

  // Throws data_error.missing_folders when the operation before gave no folder list; an empty
  // list finishes at once.
  void execute() override;
};

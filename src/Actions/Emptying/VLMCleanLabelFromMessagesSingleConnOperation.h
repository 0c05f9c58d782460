// Empties one folder: passes (VLMCleanLabelFromMessagesSingleRecurringConnOperation) one after
// another on its own queue, 1 millisecond apart, until a pass handles no message, fails, or this
// operation is cancelled. It stays executing meanwhile and finishes with no result.
//
// A failed pass is logged "VLMCleanLabelFromMessagesSingleConnOperation run error " and ends the
// folder; its error is this operation's error, so it reaches the command once the other
// folders have been emptied. A pass that lists exactly the messages the pass before it handled
// (Gmail keeps some labels, SENT and DRAFT among them, whatever is asked) ends the folder with
// label_kept_error() instead of listing them again forever.
#pragma once

#include "Actions/Emptying/VLMCleanLabelProtocols.h"
#include "Core/Operations/VLMOperation.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Shadows/VLMFolderShadow.h"

#include <memory>
#include <string>
#include <vector>

class VLMCleanLabelFromMessagesSingleRecurringConnOperation;

class VLMCleanLabelFromMessagesSingleConnOperation : public VLMOperation<void> {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  // Told the messages handled by each finished pass; may be absent.
  std::weak_ptr<VLMCleanLabelFromMessagesMutlipleConnOperationProtocol> clean_label_delegatex;
  bool delete_ = false;
  nova::OperationQueue recurring_queue{"clean_label_recurring", 1};

  // Throws data_error.missing_folders without folder.
  void execute() override;

  // The error of a folder whose label Gmail does not take off (domain label_kept_domain).
  static constexpr const char* label_kept_domain = "folder_emptying";
  static VLMError label_kept_error();

 private:
  void start_pass();
  void pass_ended(VLMCleanLabelFromMessagesSingleRecurringConnOperation& pass);

  // The ids the last finished pass handled (touched only by the passes, one after another).
  std::vector<std::string> previous_ids_;
};

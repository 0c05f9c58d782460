// The operation of the stored actions "action_archive_all" (`delete` false: the folder's label
// taken off every message) and "action_clean_all" (`delete` true: every message of the folder
// deleted for good). The folder is the record's first folder to remove; the record's outcome is
// written like that of any action (without folder: failed with data_error.missing_folder).
#pragma once

#include "Actions/Run/VLMActionGenericCompleteDataOperation.h"
#include "Actions/Run/VLMActionGenericOperation.h"

class VLMCleanLabelFromMessagesActionOperation : public VLMActionGenericOperation {
 public:
  bool delete_ = false;

  void run_action(const std::shared_ptr<VLMActionShadow>& shadow) override;
};

// The closing step of the two actions: the chain changed the store itself, so it only writes the
// outcome.
class VLMCleanLabelFromMessagesActionCompleteDataOperation : public VLMActionGenericCompleteDataOperation {
 public:
  void update_store(const std::shared_ptr<VLMActionShadow>& /*shadow*/, nova::data::Transaction& /*transaction*/) override {}
};

// Registers the two actions' operation in the run chain's table.
void vlm_install_emptying_operations();

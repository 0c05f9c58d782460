/*
 * Turns the folder list produced by the preceding operation into one flat chain of paired steps, a
 * label read followed by the emptying of that folder. The label read only feeds the delegate's
 * thread total, while the `delete_` flag and the delegate are handed on to the emptying step.
 */
#include "Actions/Emptying/VLMCleanLabelFromMessagesMutlipleConnOperation.h"

#include "Actions/Emptying/VLMCleanLabelFromMessagesSingleConnOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Sync/Folders/VLMFolderShadowList.h"
#include "Sync/Folders/VLMGetFolderGmailOperation.h"

void VLMCleanLabelFromMessagesMutlipleConnOperation::execute() {
  const VLMOperationPtr previous = previous_operation();
  const VLMValue input = previous ? previous->result() : VLMValue();
  const auto* folders = input.get<VLMFolderShadowList>();
  if (!folders) throw VLMError(data_error::missing_folders);
  if (folders->empty()) {
    finish(VLMValue(), std::nullopt);
    return;
  }

  // Folders A and B give label A, empty A, label B, empty B. Of the two label reads only A's, made
  // while the chain is still empty, gets `error_interrupt_chain` true.
  VLMOperationList chain;
  for (const std::shared_ptr<VLMFolderShadow>& folder : *folders) {
    auto label = std::make_shared<VLMGetFolderGmailOperation>();
    label->account_shadow = folder->account_shadow;
    label->folder_identifier = folder->gmail_label_id;
    // The folder before may have ended with an error; this one is emptied all the same (a
    // cancelled step still stops the chain).
    label->error_interrupt_chain = chain.empty();
    // The block captures a weak copy, so a pending label read does not keep the cleaning operation
    // alive; an expired or absent delegate is skipped when the total arrives.
    auto delegate = clean_label_delegatex;
    label->set_complete_block([delegate](VLMBaseOperation& done) {
      if (auto error = done.error()) {
        ::log_error("VLMGetFolderGmailOperation error " + error->text());
        return;
      }
      const auto response = static_cast<VLMGetFolderGmailOperation&>(done).typed_response();
      if (auto target = delegate.lock(); target && response && response->threadsTotal)
        target->add_folder_thread_count(static_cast<std::uint64_t>(*response->threadsTotal));
    });
    auto single = std::make_shared<VLMCleanLabelFromMessagesSingleConnOperation>();
    single->delete_ = delete_;
    single->folder_shadow = folder;
    single->clean_label_delegatex = clean_label_delegatex;
    chain.push_back(label);
    chain.push_back(single);
  }
  run_children(chain, chain_mode::all);
}

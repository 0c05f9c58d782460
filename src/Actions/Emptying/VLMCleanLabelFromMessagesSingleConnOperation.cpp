/*
 * Empties one folder by repeating passes until nothing is left to handle. Each pass reports to
 * `pass_ended`, which either finishes the operation or schedules `start_pass` again. Every pass
 * asks for the first page anew, relying on handled messages having left the label: with full pages
 * of 200, a label of 450 messages takes passes of 200, 200 and 50, then one that lists none.
 */
#include "Actions/Emptying/VLMCleanLabelFromMessagesSingleConnOperation.h"

#include "Actions/Emptying/VLMCleanLabelFromMessagesPass.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <chrono>

VLMError VLMCleanLabelFromMessagesSingleConnOperation::label_kept_error() {
  return VLMError::foreign(label_kept_domain, 1, "Gmail keeps the label on the listed messages");
}

void VLMCleanLabelFromMessagesSingleConnOperation::execute() {
  if (!folder_shadow) throw VLMError(data_error::missing_folders);
  start_pass();
}

void VLMCleanLabelFromMessagesSingleConnOperation::start_pass() {
  auto self = std::static_pointer_cast<VLMCleanLabelFromMessagesSingleConnOperation>(shared_operation());
  auto pass = std::make_shared<VLMCleanLabelFromMessagesSingleRecurringConnOperation>();
  pass->delete_ = delete_;
  pass->folder_shadow = folder_shadow;
  // The captured `self` keeps this operation, and with it the queue the pass runs on, alive until
  // the pass has reported.
  pass->set_complete_block([self](VLMBaseOperation& done) {
    self->pass_ended(static_cast<VLMCleanLabelFromMessagesSingleRecurringConnOperation&>(done));
  });
  recurring_queue.add_operation(pass);
}

void VLMCleanLabelFromMessagesSingleConnOperation::pass_ended(VLMCleanLabelFromMessagesSingleRecurringConnOperation& pass) {
  if (auto error = pass.error()) {
    ::log_error("VLMCleanLabelFromMessagesSingleConnOperation run error " + error->text());
    finish(VLMValue(), error);
    return;
  }
  const std::optional<std::uint64_t> handled = pass.typed_result();
  // Cancellation is looked at only here, between passes, so a pass that ended without error is
  // never cut short by this check; the folder then finishes without an error.
  if (!handled || *handled == 0 || is_cancelled()) {
    finish(VLMValue(), std::nullopt);
    return;
  }
  std::vector<std::string> ids = pass.listed_ids();
  // The comparison covers the ids and their order. The first pass cannot match the empty
  // `previous_ids_`, because a non-zero count means that it listed at least one id.
  if (ids == previous_ids_) {
    const VLMError error = label_kept_error();
    ::log_error("VLMCleanLabelFromMessagesSingleConnOperation run error " + error.text());
    finish(VLMValue(), error);
    return;
  }
  previous_ids_ = std::move(ids);
  // Reported after the repeat check, so a page that comes back unchanged is not counted twice.
  if (auto delegate = clean_label_delegatex.lock()) delegate->add_folder_thread_patrial_count(*handled);
  auto self = std::static_pointer_cast<VLMCleanLabelFromMessagesSingleConnOperation>(shared_operation());
  // The next pass is started from a background queue instead of inside this completion block; the
  // captured `self` bridges the gap while no pass holds the operation.
  nova::DispatchQueue::global(nova::QualityOfService::background)
      ->after(std::chrono::milliseconds(1), [self] { self->start_pass(); });
}

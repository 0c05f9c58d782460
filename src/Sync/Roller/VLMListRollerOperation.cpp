/*
 * Drives paging as a loop of callbacks: roll queues a page, the page's completion calls
 * page_completed, and that either rolls again with the next token or finishes. Results and the
 * count build up in members between pages. The count comes from the pages' list calls, not from
 * the size of progressive_results.
 */
#include "Sync/Roller/VLMListRollerOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMDataOperation.h"

#include <memory>

void VLMListRollerOperation::execute() { roll(std::nullopt); }

VLMOperationPtr VLMListRollerOperation::make_operation(const std::optional<std::string>&) {
  throw VLMError(operation_error::not_implemented);
}

std::optional<std::string> VLMListRollerOperation::next_page_token(const VLMValue&) { return std::nullopt; }

std::optional<std::size_t> VLMListRollerOperation::page_count(const VLMValue&) { return std::nullopt; }

bool VLMListRollerOperation::should_stop() { return progressive_counter >= max_results; }

void VLMListRollerOperation::roll(const std::optional<std::string>& page_token) {
  ++round;
  VLMOperationPtr page;
  try {
    // A throw here would leave no page to complete, so it is turned into the roller's own error;
    // this includes the base's not_implemented.
    page = make_operation(page_token);
  } catch (...) {
    finish(VLMValue(), vlm_transaction_error(std::current_exception()));
    return;
  }
  std::weak_ptr<VLMBaseOperation> weak = shared_operation();
  page->set_complete_block([weak](VLMBaseOperation& finished) {
    if (const auto roller = std::dynamic_pointer_cast<VLMListRollerOperation>(weak.lock()))
      roller->page_completed(finished);
  });
  sub_queue().add_operation(page);
}

void VLMListRollerOperation::page_completed(VLMBaseOperation& page) {
  // A page may complete after the roller has already ended; its results are then ignored.
  if (is_finished()) return;
  if (const auto error = page.error()) {
    finish(VLMValue(), *error);
    return;
  }
  // A cancelled page ends the paging without an error and keeps what earlier pages gathered.
  if (page.is_cancelled()) {
    finish(progressive_results, std::nullopt);
    return;
  }
  const VLMValue result = page.result();
  if (const VLMValueList* elements = result.list())
    progressive_results.insert(progressive_results.end(), elements->begin(), elements->end());
  for (const VLMOperationPtr& child : page.children_ops()) {
    const VLMValue child_result = child->result();
    const std::optional<std::string> token = next_page_token(child_result);
    // The count is asked for only with a token, so a last page's elements are kept but not added
    // to progressive_counter.
    const std::optional<std::size_t> count = token ? page_count(child_result) : std::nullopt;
    if (!token || !count) continue;
    progressive_counter += *count;
    // With max_results 10 and pages counting 6, the first gives 6 and rolls on, the second gives
    // 12 and stops; nothing is trimmed back to 10.
    if (*count == 0 || should_stop()) break;
    roll(token);
    return;
  }
  finish(progressive_results, std::nullopt);
}


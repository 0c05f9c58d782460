/*
 * Selects failed top-level records for another run and marks them as retrying in the same
 * transaction that reads them.
 */
#include "Actions/Retry/VLMGetActionToRetryDataOperation.h"

#include "Actions/Run/VLMActionGenericCompleteDataOperation.h"
#include "Store/Enums/VLMStoredEnums.h"

using nova::data::Key;

namespace {

// Counts 0 to 4 pass the query, so a record gets five retries at the most.
constexpr std::int64_t max_retry = 5;

}  // namespace

std::vector<std::shared_ptr<VLMActionShadow>> VLMGetActionToRetryDataOperation::transaction_body(
    nova::data::Transaction& transaction) {
  nova::data::FetchRequest request = VLMAction::request();
  request
      .where(Key("action_has_parent") == 0 && Key("action_run_state") == raw_value(vlm_action_run_state::failed) &&
             Key("action_no_run") == 0 && Key("action_retry") < max_retry)
      .order_by("updateDate", false);
  // The limit applies before the filter below: if 200 are fetched and 30 turned down, 170 shadows
  // result. Zero or less means no limit.
  if (limit > 0) request.limit(static_cast<std::size_t>(limit));
  std::vector<std::shared_ptr<VLMActionShadow>> shadows;
  for (const VLMAction& action : VLMAction::fetch(transaction, request)) {
    if (!VLMActionGenericCompleteDataOperation::retry_round_takes_up(action)) continue;
    action.set_action_run_state(raw_value(vlm_action_run_state::retryng));
    action.set_action_retry(static_cast<std::int16_t>(action.action_retry() + 1));
    shadows.push_back(VLMActionShadow::make(action));
  }
  return shadows;
}

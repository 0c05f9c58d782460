#include "Sync/ListSync/VLMListSyncThreadOperation.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Data/Stack.h"
#include "Sync/ListSync/VLMListSyncThreadRollerOperation.h"

#include <exception>

namespace {

// A first sync has filled a folder that held nothing: the query planner's statistics are
// gathered where they are missing, so that the next syncs' queries of the folder are planned on
// what the store holds.
void optimize_store_after(const VLMOperationList& ops) {
  if (ops.empty() || ops.back()->error() || ops.back()->is_cancelled()) return;
  const std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
  if (!stack) return;
  try {
    stack->optimize();
  } catch (const std::exception& error) {
    log_warn(std::string("optimize after first sync ") + error.what());
  }
}

}  // namespace

void VLMListSyncThreadOperation::execute() {
  const bool first_sync = !folder_shadow || !folder_shadow->max_message_date;
  auto roller = std::make_shared<VLMListSyncThreadRollerOperation>();
  roller->folder_shadow = folder_shadow;
  roller->load_more = load_more;
  roller->resync = resync;
  roller->max_results = load_more || first_sync ? 50 : 200;
  roller->max_gmail_fetch_results = load_more || first_sync ? 50 : 100;
  run_children({roller}, chain_mode::last, nullptr, first_sync && !load_more ? optimize_store_after : ChainCallback());
}

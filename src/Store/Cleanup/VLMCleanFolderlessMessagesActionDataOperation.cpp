#include "Store/Cleanup/VLMCleanFolderlessMessagesActionDataOperation.h"

#include "Store/Entities/VLMEntities.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <chrono>

using nova::data::Key;

namespace {

constexpr std::chrono::seconds kQuietPeriod{86'400};

// The candidates changed last at or before a day ago, the most recently changed first.
nova::data::FetchRequest candidates(nova::data::FetchRequest request, const nova::data::Predicate& predicate,
                                    nova::data::Transaction& transaction, std::int64_t limit) {
  request.where(predicate && Key("updateDate") <= transaction.now() - kQuietPeriod).order_by("updateDate", false);
  if (limit > 0) request.limit(static_cast<std::size_t>(limit));
  return request;
}

}  // namespace

void VLMCleanFolderlessMessagesActionDataOperation::transaction_body(nova::data::Transaction& transaction) {
  const std::vector<VLMThread> threads =
      VLMThread::fetch(transaction, candidates(VLMThread::request(), Key("folders").count() == 0, transaction, limit));
  for (const VLMThread& thread : threads)
    for (const VLMMessage& message : VLMThreadUtility::get_messages(thread))
      VLMMessageUtility::delete_message(message, transaction);

  const std::vector<VLMAction> actions =
      VLMAction::fetch(transaction, candidates(VLMAction::request(), Key("action_has_parent") == 0, transaction, limit));
  for (const VLMAction& action : actions) {
    // A record can already be gone with a deleted parent it still pointed at.
    if (transaction.object(action.object_id())) transaction.delete_object(action.object());
  }
}

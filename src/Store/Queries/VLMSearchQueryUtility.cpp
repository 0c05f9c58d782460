#include "Store/Queries/VLMSearchQueryUtility.h"

#include "Platform/Data/BatchUpdate.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Messages/VLMMessageUtility.h"

using nova::data::Key;

std::int64_t VLMSearchQueryUtility::delete_suggestions(nova::data::Transaction& transaction) {
  std::int64_t count = 0;
  for (const VLMSearchSuggestion& suggestion : VLMSearchSuggestion::fetch(
           transaction, VLMSearchSuggestion::request().where(Key("suggestion_type") != 2))) {
    transaction.delete_object(suggestion.object());
    ++count;
  }
  return count;
}

std::int64_t VLMSearchQueryUtility::delete_search_threads(std::int64_t search_index, bool wipe_all,
                                                          nova::data::Transaction& transaction) {
  auto request = VLMThread::request().where(Key("search_online") > 0);
  if (!wipe_all) request.where(Key("search_index") == search_index);
  std::int64_t count = 0;
  for (const VLMThread& thread : VLMThread::fetch(transaction, request)) {
    const nova::data::ObjectId id = thread.object_id();
    for (const VLMMessage& message : thread.messages()) {
      // In no folder of the account, the message would be in no list once its thread is gone,
      // and no folder's sync would meet it again: it goes with the thread. One that an action
      // may still run on stays, as does one in a folder: the next download that meets it puts
      // it back into its thread.
      if (message.folders_count() == 0 && VLMActionUtility::retryable_actions(message).empty())
        VLMMessageUtility::delete_message(message, transaction);
    }
    // Deleting its last message deletes the thread.
    if (transaction.object(id)) transaction.delete_object(thread.object());
    ++count;
  }
  return count;
}

std::int64_t VLMSearchQueryUtility::reset_search_tags(std::int64_t search_index, bool wipe_all,
                                                      nova::data::Transaction& transaction) {
  // With wipe_all every tagged thread: the count then tells the threads that changed, 0 for a
  // store that holds no search results.
  auto request = VLMThread::request();
  request.where(wipe_all ? (Key("search_index") != 0 || Key("search_online") != 0)
                         : Key("search_index") == search_index);
  const std::size_t updated =
      nova::data::update_all(transaction, request, {{"search_index", std::int64_t{0}}, {"search_online", std::int64_t{0}}});
  return static_cast<std::int64_t>(updated);
}

#include "Actions/Operations/VLMCleanSearchDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Entities/VLMEntities.h"

using nova::data::Key;

std::int64_t VLMCleanSearchDataOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!search_index) throw VLMError(data_error::missing_search_index);
  const std::int64_t index = *search_index;
  std::int64_t count = 0;
  for (const VLMSearchSuggestion& suggestion :
       VLMSearchSuggestion::fetch(transaction, VLMSearchSuggestion::request().where(Key("suggestion_type") != 2))) {
    transaction.delete_object(suggestion.object());
    ++count;
  }
  const auto online = wipe_all ? Key("search_online") > 0 : Key("search_online") == index;
  for (const VLMThread& thread : VLMThread::fetch(transaction, VLMThread::request().where(online))) {
    transaction.delete_object(thread.object());
    ++count;
  }
  auto marked = VLMThread::request();
  if (!wipe_all) marked.where(Key("search_index") == index);
  for (const VLMThread& thread : VLMThread::fetch(transaction, marked)) {
    thread.set_search_index(0);
    thread.set_search_online(0);
    ++count;
  }
  return count;
}

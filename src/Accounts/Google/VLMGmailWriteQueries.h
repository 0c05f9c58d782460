// The Gmail REST calls that change mail, for the authorised user "me": label changes, trash
// and permanent delete of threads and messages, and the two bulk message calls. Identifiers go
// into the path percent-encoded, so no identifier can change which call is made.
#pragma once

#include "Platform/Google/ServiceQuery.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vlm_gmail_write {

using IdList = std::optional<std::vector<std::string>>;

enum class target { threads, messages };

// users.threads.modify / users.messages.modify: addLabelIds and removeLabelIds in the body; an
// absent list is left out, an empty one sent empty.
nova::google::Query modify(target kind, const std::string& id, const IdList& add, const IdList& remove);
// users.threads.trash / users.messages.trash.
nova::google::Query trash(target kind, const std::string& id);
// users.threads.delete / users.messages.delete.
nova::google::Query remove(target kind, const std::string& id);
// users.messages.batchModify with ids and the label lists (absent lists left out).
nova::google::Query batch_modify(const std::vector<std::string>& ids, const IdList& add, const IdList& remove);
// users.messages.batchDelete with ids.
nova::google::Query batch_delete(const std::vector<std::string>& ids);
// users.drafts.send of the Gmail draft with that id.
nova::google::Query send_draft(const std::string& draft_id);

// One batch entry per identifier, in list order, with the request identifiers "item-1",
// "item-2", … Throws gmail_error.no_query when the list is empty.
nova::google::BatchQuery batch_of(const std::vector<std::string>& ids,
                                  const std::function<nova::google::Query(const std::string&)>& make);

// The batch of a thread or message operation: with `message_mode` one entry per message
// identifier, else one per thread identifier. Throws action_error.missing_messageid (message
// mode) or action_error.missing_threadid (thread mode) when that list is absent, and
// gmail_error.no_query when it is empty.
nova::google::BatchQuery batch_for(bool message_mode, const IdList& thread_id, const IdList& message_id,
                                   const std::function<nova::google::Query(target, const std::string&)>& make);

// The number of identifiers of a list (0 when absent).
size_t count(const IdList& ids);

}  // namespace vlm_gmail_write

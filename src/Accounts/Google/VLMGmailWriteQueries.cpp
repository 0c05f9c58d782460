/*
 * Builds requests that change mail, without sending them. Single calls share item_path, which
 * picks the thread or message collection, and the label calls share put_labels. For many items,
 * batch_for chooses the identifier list and the target, and batch_of then calls the given maker
 * once per identifier. Bad input is reported by throwing before a batch is returned.
 */
#include "Accounts/Google/VLMGmailWriteQueries.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Net/UrlEncoding.h"

#include <nlohmann/json.hpp>

using nova::google::Query;

namespace vlm_gmail_write {
namespace {

const std::string kUser = "/gmail/v1/users/me";

std::string item_path(target kind, const std::string& id) {
  return kUser + (kind == target::threads ? "/threads/" : "/messages/") + nova::net::percent_encode(id);
}

void put_labels(nlohmann::json& body, const IdList& add, const IdList& remove) {
  if (add) body["addLabelIds"] = *add;
  if (remove) body["removeLabelIds"] = *remove;
}

}  // namespace

size_t count(const IdList& ids) { return ids ? ids->size() : 0; }

Query modify(target kind, const std::string& id, const IdList& add, const IdList& remove) {
  // Starts as an object so that a call with neither list sends "{}"; a default-constructed JSON
  // value would be written as "null".
  nlohmann::json body = nlohmann::json::object();
  put_labels(body, add, remove);
  return Query::with_body("POST", item_path(kind, id) + "/modify", body.dump());
}

Query trash(target kind, const std::string& id) {
  // Built with get because no body is sent; the method and the state-changing mark are then set by
  // hand, since a plain GET stands for a read.
  Query query = Query::get(item_path(kind, id) + "/trash");
  query.method = "POST";
  query.changes_state = true;
  return query;
}

Query remove(target kind, const std::string& id) {
  Query query = Query::get(item_path(kind, id));
  query.method = "DELETE";
  query.changes_state = true;
  return query;
}

Query batch_modify(const std::vector<std::string>& ids, const IdList& add, const IdList& remove) {
  nlohmann::json body = {{"ids", ids}};
  put_labels(body, add, remove);
  return Query::with_body("POST", kUser + "/messages/batchModify", body.dump());
}

Query batch_delete(const std::vector<std::string>& ids) {
  return Query::with_body("POST", kUser + "/messages/batchDelete", nlohmann::json{{"ids", ids}}.dump());
}

Query send_draft(const std::string& draft_id) {
  return Query::with_body("POST", kUser + "/drafts/send", nlohmann::json{{"id", draft_id}}.dump());
}

nova::google::BatchQuery batch_of(const std::vector<std::string>& ids, const std::function<Query(const std::string&)>& make) {
  // Checked first, so an empty list never yields a batch without parts.
  if (ids.empty()) throw VLMError(gmail_error::no_query);
  nova::google::BatchQuery batch;
  batch.parts.reserve(ids.size());
  // Numbering starts at 1 and follows the position, not the identifier: "a", "a" become "item-1"
  // and "item-2", so duplicates keep distinct request identifiers.
  for (size_t i = 0; i < ids.size(); ++i) batch.parts.push_back({"item-" + std::to_string(i + 1), make(ids[i])});
  return batch;
}

nova::google::BatchQuery batch_for(bool message_mode, const IdList& thread_id, const IdList& message_id,
                                   const std::function<Query(target, const std::string&)>& make) {
  // Only the list of the chosen mode is looked at; the other may be absent or filled without
  // effect. The lambdas may capture by reference because batch_of calls them before it returns.
  if (message_mode) {
    if (!message_id) throw VLMError(action_error::missing_messageid);
    return batch_of(*message_id, [&](const std::string& id) { return make(target::messages, id); });
  }
  if (!thread_id) throw VLMError(action_error::missing_threadid);
  return batch_of(*thread_id, [&](const std::string& id) { return make(target::threads, id); });
}

}  // namespace vlm_gmail_write

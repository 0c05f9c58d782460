/*
 * Builds one request per label call and sends none of them. Listing and creating address the label
 * collection itself, while get, patch and delete go through `label_path`, so the id is encoded in
 * a single place.
 */
#include "Sync/Folders/VLMGmailLabelQueries.h"

#include "Platform/Net/UrlEncoding.h"
#include "Sync/Folders/VLMGmailLabelList.h"

using nova::google::Query;

namespace vlm_gmail_labels {
namespace {

const std::string kLabels = "/gmail/v1/users/me/labels";

std::string label_path(const std::string& label_id) { return kLabels + "/" + nova::net::percent_encode(label_id); }

}  // namespace

Query list_query() { return Query::get(kLabels); }

Query get_query(const std::string& label_id) { return Query::get(label_path(label_id)); }

Query create_query(const VLMGmailLabel& label) {
  return Query::with_body("POST", kLabels, vlm_gmail_label::label_to_json(label));
}

Query patch_query(const std::string& label_id, const VLMGmailLabel& label) {
  return Query::with_body("PATCH", label_path(label_id), vlm_gmail_label::label_to_json(label));
}

// Starts from a GET because a delete also has a path and no body; the method and `changes_state`
// must then both be set by hand.
Query delete_query(const std::string& label_id) {
  Query query = Query::get(label_path(label_id));
  query.method = "DELETE";
  query.changes_state = true;
  return query;
}

}  // namespace vlm_gmail_labels

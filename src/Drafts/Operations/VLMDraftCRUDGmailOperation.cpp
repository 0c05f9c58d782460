/*
 * Turns one draft action into a Gmail request and its answer into the operation's result.
 * build_query refreshes the Gmail id in the shared snapshot, then picks the request by
 * action_type. run_with_fetcher keeps the fetcher so that query_completed can start a second call
 * when an update is answered 404. The snapshot, the fetcher, create_query_ and recreated_ are the
 * state these steps share.
 */
#include "Drafts/Operations/VLMDraftCRUDGmailOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Drafts/Operations/VLMGmailDraft.h"
#include "Formats/Mime/VLMMimeUtility.h"
#include "Platform/Data/Stack.h"

namespace {

bool is_not_found(const std::optional<VLMError>& error) {
  return error && error->domain() == "google" && error->code() == 404;
}

}  // namespace

// Starts from the snapshot's id and replaces it whenever the stored row is found, even with ""
// when the row has no id. With no stack or no row, the snapshot's id stands.
std::string VLMDraftCRUDGmailOperation::stored_draft_id(const VLMLocalMessageShadow& draft) {
  std::string id = draft.gmail_draft_id;
  if (const auto stack = nova::data::Stack::default_stack()) {
    stack->perform_read([&](nova::data::Transaction& t) {
      if (const VLMLocalMessage local = draft.local_message.in(t)) id = local.draft_gmailMessageId().value_or("");
    });
  }
  return id;
}

nova::google::ServiceQuery VLMDraftCRUDGmailOperation::build_query() {
  if (!draft) throw VLMError(draft_error::missing_draft);
  draft->gmail_draft_id = stored_draft_id(*draft);
  const std::string& id = draft->gmail_draft_id;
  switch (action_type) {
    case vlm_action_type::update_draft: {
      const VLMMimeData* bytes = mime_data ? &*mime_data : nullptr;
      // Must outlive `bytes`, which may point into it until the raw message is built.
      const VLMValue before = previous_operation() ? previous_operation()->result() : VLMValue();
      if (!bytes) bytes = before.get<VLMMimeData>();
      if (!bytes) throw VLMError(draft_error::missing_mime);
      const VLMGmailRawMessage message = VLMMimeUtility::gmail_raw_message(*draft, *bytes);
      if (id.empty()) return vlm_gmail_drafts::create(message);
      // Kept only when an id exists, so a create answered 404 finds no create_query_ and ends as
      // an ordinary error.
      create_query_ = vlm_gmail_drafts::create(message);
      return vlm_gmail_drafts::update(id, message);
    }
    case vlm_action_type::delete_draft:
      return vlm_gmail_drafts::remove(id);
    case vlm_action_type::get_draft:
      return vlm_gmail_drafts::get(id);
    case vlm_action_type::find_draft:
      return vlm_gmail_drafts::find(draft->rfc_message_id);
    default:
      throw VLMError(gmail_error::no_query);
  }
}

void VLMDraftCRUDGmailOperation::run_with_fetcher(std::shared_ptr<VLMGoogleServiceFetcher> fetcher) {
  fetcher_ = fetcher;
  VLMQueryServiceConnGmailOperation::run_with_fetcher(std::move(fetcher));
}

bool VLMDraftCRUDGmailOperation::recreate_after_gone() {
  if (recreated_ || !create_query_ || !fetcher_ || !draft) return false;
  // Set before the second call starts, so another 404 cannot loop: it returns false here and
  // reaches the error branch.
  recreated_ = true;
  ::log_warn("update_draft gone, creating");
  // Snapshot and stored row both drop the id, since a later build_query reads the row first and
  // would otherwise aim at the missing draft again.
  draft->gmail_draft_id.clear();
  if (const auto stack = nova::data::Stack::default_stack()) {
    stack->perform_sync([&](nova::data::Transaction& t) {
      if (const VLMLocalMessage local = draft->local_message.in(t)) {
        local.set_draft_gmailMessageId(std::nullopt);
        local.set_draft_is_online(0);
      }
    });
  }
  query = *create_query_;
  VLMQueryServiceConnGmailOperation::run_with_fetcher(fetcher_);
  return true;
}

void VLMDraftCRUDGmailOperation::query_completed(VLMValue result, std::optional<VLMError> error) {
  if (is_not_found(error)) {
    if (action_type == vlm_action_type::delete_draft) {
      finish(VLMValue(), std::nullopt);
      return;
    }
    // When the create has been started, finish is not called here, as the operation is still
    // running.
    if (action_type == vlm_action_type::update_draft && recreate_after_gone()) return;
  }
  if (error) {
    finish(VLMValue(), std::move(error));
    return;
  }
  const std::string* text = result.get<std::string>();
  // An answer without text is a success with an empty value, not an error.
  if (!text || action_type == vlm_action_type::delete_draft) {
    finish(VLMValue(), std::nullopt);
  } else if (action_type == vlm_action_type::find_draft) {
    finish(vlm_gmail_drafts::draft_list_from_json(*text), std::nullopt);
  } else {
    finish(vlm_gmail_drafts::draft_from_json(*text), std::nullopt);
  }
}

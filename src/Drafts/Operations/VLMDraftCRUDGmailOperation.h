// The Gmail call of one draft action, for the account it is given (the draft's sender, or an
// alias's owning account):
//   - update_draft: drafts.update of the draft's Gmail draft with the message bytes (`mime_data`,
//     else the result of the step before it), or drafts.create when the draft has no Gmail
//     draft yet; the message's threadId is set for replies only;
//   - delete_draft: drafts.delete; get_draft: drafts.get; find_draft: drafts.list of the drafts
//     whose Message-ID is the draft's;
//   - any other type: gmail_error.no_query.
// The Gmail draft id is the one the stored draft holds when the call is built (the last commit),
// not the snapshot's: an update queued before the upload that made the Gmail draft has run
// still updates that draft instead of making a second one. The id is written into the shared
// snapshot for the steps after it.
//
// Result: a VLMGmailDraft (create, update, get), a VLMGmailDraftList (find), none (delete).
// A drafts.update answered 404 (the draft was deleted elsewhere) clears the stored id and
// draft_is_online, logs "update_draft gone, creating" and makes the draft once with the same
// message; a drafts.delete answered 404 counts as done. Other errors are the operation's.
// Throws draft_error.missing_draft (no snapshot), draft_error.missing_mime (no bytes).
#pragma once

#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"
#include "Formats/Mime/VLMMimeData.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <memory>
#include <optional>
#include <string>

class VLMDraftCRUDGmailOperation : public VLMQueryServiceConnGmailOperation {
 public:
  std::shared_ptr<VLMLocalMessageShadow> draft;
  std::optional<VLMMimeData> mime_data;
  vlm_action_type action_type = vlm_action_type::update_draft;

  nova::google::ServiceQuery build_query() override;
  void query_completed(VLMValue result, std::optional<VLMError> error) override;
  void run_with_fetcher(std::shared_ptr<VLMGoogleServiceFetcher> fetcher) override;

  // The Gmail draft id the stored draft holds in the last commit ("" for none); the snapshot's
  // when the draft is no longer stored.
  static std::string stored_draft_id(const VLMLocalMessageShadow& draft);

 private:
  // The update answered 404: forget the id and make the draft anew, once.
  bool recreate_after_gone();

  std::shared_ptr<VLMGoogleServiceFetcher> fetcher_;
  std::optional<nova::google::Query> create_query_;  // drafts.create of the same message
  bool recreated_ = false;
};
